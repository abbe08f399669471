#pragma once
// AdsSdk: the mobile ads layer the game uses through AdManager. A stand-in of our own, with a
// thread of its own like a real ads SDK, and no network.
//
//   [x] initialisation with a completion callback, `ads.initDelay` seconds after Initialize
//       (default 2); `ads.neverInit=true` never completes it
//   [x] a banner view (smart-banner size, bottom position): loads `ads.bannerLoadDelay` seconds
//       after LoadAd (default 1), then draws a strip across the bottom of the screen through the
//       Graphics drawers at DRAW_ORDER (above the UI toolkit); the load result is not reported
//   [x] rewarded ads: load (`ads.rewardedLoadDelay`, default 1.5 s; `ads.failLoad=true` fails
//       every load), is-loaded, show; a shown ad is a full-screen "video" overlay (UI objects on a
//       canvas above every other) with a countdown of `ads.videoSeconds` (default 5) and a close
//       button (operation "CloseRewardedAd"); the reward is earned when the countdown ends;
//       `ads.failShow=true` makes every show fail; while the video shows, the game is in the
//       background (World::SetApplicationPaused), as on a phone
//   [x] events: loaded, failed to load, opening, failed to show (with a message), user earned
//       reward, closed; raised on the layer's thread, never on the caller's
//   [ ] no network, no real creatives, no mediation, no frequency capping, no consent
//
// Clock: the layer's delays are measured in the game's unscaled time, which the main thread hands
// over at the start of every frame (BeginFrame). With lock-step on (`ads.lockstep`, default true)
// BeginFrame also waits until the layer's thread has raised everything due by then, so that a run
// with one seed repeats exactly and tests on a driven clock see each event in a known frame; the
// events still arrive on the layer's thread. With it off the thread runs freely, as a real SDK.
// Nothing here waits on the game.
//
// Threads: the layer's own thread runs the completion callback and every ad event. Handlers must
// hand work that touches the game to the main thread (the world's MainThreadDoor). The public operations
// may be called from any thread; the overlay and the banner's drawing live on the main thread.
//
// Ownership: the AdsSdk is an engine system of the world (AdsSdk::Of adds it on first use); banner
// views and rewarded ads are shared objects owned by their callers; an ad outliving the layer does
// nothing.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <queue>
#include <string>
#include <thread>
#include <vector>

#include "engine/EngineSystem.h"
#include "engine/Ref.h"

namespace bq {

class BuildSettings;
class World;
class GameObject;

namespace ads {

struct InitializationStatus {
  std::string text;  // a description of the adapters that came up
};
enum class AdSize { SmartBanner };
enum class AdPosition { Bottom, Top };
// An ad request; no options.
struct AdRequest {};
struct EventArgs {
  static constexpr const char* TypeName() { return "EventArgs"; }
};
struct AdErrorEventArgs {
  std::string message;
  static constexpr const char* TypeName() { return "AdErrorEventArgs"; }
};
struct Reward {
  std::string type = "joke";
  double amount = 1;
};

struct AdsSdkOptions {
  double initDelaySeconds = 2;
  double bannerLoadDelaySeconds = 1;
  double rewardedLoadDelaySeconds = 1.5;
  double videoSeconds = 5;
  bool neverInitialize = false;
  bool failLoad = false;
  bool failShow = false;
  bool lockstep = true;

  // The options from the build settings ("ads.initDelay", "ads.failShow", ...).
  static AdsSdkOptions FromBuildSettings(const BuildSettings& build);
};

class AdsSdk;
struct SdkCore;
struct BannerDrawList;

// Height of the banner strip in screen pixels (the smart-banner size on the game's 540 x 960
// screen; the layout lifts what it must keep visible by 0.9 world units, about 86 pixels).
constexpr float BANNER_HEIGHT_PIXELS = 80;

class BannerView {
 public:
  BannerView(AdsSdk& sdk, std::string adUnitId, AdSize size, AdPosition position);
  ~BannerView();
  BannerView(const BannerView&) = delete;
  BannerView& operator=(const BannerView&) = delete;

  void LoadAd(const AdRequest& request);
  bool IsLoaded() const;
  const std::string& AdUnitId() const;
  AdPosition Position() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

class RewardedAd : public std::enable_shared_from_this<RewardedAd> {
 public:
  RewardedAd(AdsSdk& sdk, std::string adUnitId);
  ~RewardedAd();
  RewardedAd(const RewardedAd&) = delete;
  RewardedAd& operator=(const RewardedAd&) = delete;

  void LoadAd(const AdRequest& request);
  bool IsLoaded() const;
  // Shows the loaded ad full screen; an ad that is not loaded fails to show. Main thread.
  void Show();
  const std::string& AdUnitId() const { return adUnitId_; }

  // Handlers, raised on the layer's thread, in the order connected.
  void OnAdLoaded(std::function<void(const EventArgs&)> handler);
  void OnAdFailedToLoad(std::function<void(const AdErrorEventArgs&)> handler);
  void OnAdOpening(std::function<void(const EventArgs&)> handler);
  void OnAdFailedToShow(std::function<void(const AdErrorEventArgs&)> handler);
  void OnUserEarnedReward(std::function<void(const Reward&)> handler);
  void OnAdClosed(std::function<void(const EventArgs&)> handler);

 private:
  friend class AdsSdk;
  enum class Phase { Created, Loading, Loaded, LoadFailed, Showing, Shown };
  template <class Args>
  using Handlers = std::vector<std::function<void(const Args&)>>;
  template <class Args>
  void Raise(Handlers<Args> RewardedAd::*handlers, const Args& args);

  std::weak_ptr<SdkCore> core_;
  const std::string adUnitId_;
  mutable std::mutex mutex_;
  Phase phase_ = Phase::Created;
  Handlers<EventArgs> loaded_;
  Handlers<AdErrorEventArgs> failedToLoad_;
  Handlers<EventArgs> opening_;
  Handlers<AdErrorEventArgs> failedToShow_;
  Handlers<Reward> earnedReward_;
  Handlers<EventArgs> closed_;
};

class AdsSdk : public EngineSystem {
 public:
  static constexpr int DRAW_ORDER = 200;
  static constexpr int OVERLAY_SORTING_ORDER = 1000;  // the video's canvas, above the game's
  static constexpr const char* CLOSE_OPERATION = "CloseRewardedAd";

  AdsSdk(World& world, AdsSdkOptions options);
  ~AdsSdk() override;

  // The world's ads layer, added with the build settings' options on first use.
  static AdsSdk& Of(World& world);
  // The world the layer belongs to (its handlers' work goes to that world's match).
  World& world() const { return world_; }

  // Completes `onComplete` on the layer's thread after the initialisation delay (once per call).
  void Initialize(std::function<void(const InitializationStatus&)> onComplete);
  bool IsInitialized() const { return initialized_.load(std::memory_order_acquire); }
  const AdsSdkOptions& Options() const { return options_; }

  // The rewarded ad now on screen, if any (main thread).
  bool IsShowingAd() const { return static_cast<bool>(showing_); }
  // Seconds left of the shown video (0 once the reward is earned or nothing shows).
  double SecondsLeft() const;
  // The shown video has run to its end (its reward event is raised or on its way).
  bool IsRewardEarned() const { return showing_ && rewardRaised_; }
  // The close button: hides the shown ad and raises its closed event (main thread).
  void CloseShownAd();

  void BeginFrame() override;
  void OnSceneUnloading() override {}

  std::shared_ptr<SdkCore> Core() const { return core_; }

 private:
  friend class RewardedAd;
  friend class BannerView;
  void Present(const std::shared_ptr<RewardedAd>& ad);
  void BuildOverlay();
  void UpdateOverlay();
  void DestroyOverlay();
  void EnsureBannerDrawer();

  World& world_;
  AdsSdkOptions options_;
  std::shared_ptr<SdkCore> core_;
  std::atomic<bool> initialized_{false};

  std::shared_ptr<RewardedAd> showing_;
  double showStartedAt_ = 0;
  bool rewardRaised_ = false;
  Ref<GameObject> overlay_;
  std::shared_ptr<BannerDrawList> bannerList_;
  int bannerDrawer_ = 0;
};

}  // namespace ads
}  // namespace bq

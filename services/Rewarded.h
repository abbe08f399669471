#pragma once
// Rewarded: AdManager's holder of the rewarded ad behind the one-player game-over screen's
// retry-with-support button. It keeps one ad loading or loaded; an ad is replaced by a fresh one
// after every close and whenever ShowAd finds it not loaded.
//
// The handlers run on the ads layer's thread. They only log there; everything that touches the
// game or this holder (the restart after a failed show, the joke after the reward, the fresh ad
// after a close) is handed to the main thread through the world's MainThreadDoor.
// ShowAd and SetupNewAd: main thread (the first set-up runs in the layer's completion callback,
// before AdManager publishes the holder).
#include <memory>

#include "presentation/MainThread.h"

namespace bq {
namespace ads {
class AdsSdk;
class RewardedAd;
struct AdRequest;
struct EventArgs;
struct AdErrorEventArgs;
struct Reward;
}  // namespace ads

class Rewarded : public std::enable_shared_from_this<Rewarded> {
 public:
  // Creates the holder and sets up and loads its first ad.
  static std::shared_ptr<Rewarded> Create(ads::AdsSdk& sdk);
  // On the main thread, which takes the world's door for the layer's thread.
  explicit Rewarded(ads::AdsSdk& sdk);

  std::shared_ptr<ads::RewardedAd> rewardedAd;
  std::shared_ptr<ads::AdRequest> request;

  // Shows the current ad if it is loaded; otherwise replaces it with a fresh one, showing nothing.
  void ShowAd();
  // Drops the current ad and request, then sets up and loads a fresh one.
  void SetupNewAd();

  // Handlers (the layer's thread).
  void HandleRewardedAdLoaded(const ads::EventArgs& args);
  void HandleRewardedAdOpening(const ads::EventArgs& args);
  void HandleRewardedAdFailedToShow(const ads::AdErrorEventArgs& args);
  void HandleUserEarnedReward(const ads::Reward& reward);
  void HandleRewardedAdClosed(const ads::EventArgs& args);

 private:
  void CreateAndLoadRewardedAd();
  void RewardUser();

  ads::AdsSdk* sdk_;
  MainThreadDoor mainThread_;
};

}  // namespace bq

#pragma once
// AdManager: brings up the ads layer (services/AdsSdk.h), places the banner at the bottom and keeps
// one rewarded "video" loaded for the one-player game-over screen's retry-with-support button.
// Kept across scene loads; found as the world's AdManager (main thread), and by the match
// controller as its MatchAds.
//
// The layer's completion callback arrives on the layer's thread: it creates the holders (`banner`
// only when the world's ReleaseManager::withAds is on) and then publishes them by setting IsInitialized with a
// release store. Main-thread code reads IsInitialized (an acquire load) before it touches `banner`
// or `reward`; before that they may be written by the layer's thread.
//
// Ad units (settings of the build): the production units come from "ads.rewardedUnitId" and
// "ads.bannerUnitId" ("ca-app-pub-" + 16-digit publisher + "/" + 10-digit unit; a malformed value
// is an [error] line and the built-in unit is used); ReleaseManager::testAds selects the ad
// network's public test units instead, at each use.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/MatchAds.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "services/Banner.h"
#include "services/Rewarded.h"

namespace bq {

namespace ads {
struct InitializationStatus;
class AdsSdk;
}  // namespace ads

class AdManager : public ComponentOf<AdManager>, public MatchAds {
 public:
  static constexpr const char* TEST_REWARDED_AD_UNIT_ID = "ca-app-pub-3940256099942544/5224354917";
  static constexpr const char* TEST_BANNER_AD_UNIT_ID = "ca-app-pub-3940256099942544/6300978111";
  static constexpr const char* PRODUCTION_REWARDED_AD_UNIT_ID = "ca-app-pub-7315620948203746/4829106375";
  static constexpr const char* PRODUCTION_BANNER_AD_UNIT_ID = "ca-app-pub-7315620948203746/1957320846";

  // The units in use now in `world` (its ReleaseManager's testAds decides).
  static std::string REWARDED_AD_UNIT_ID(World& world);
  static std::string BANNER_AD_UNIT_ID(World& world);
  // "ca-app-pub-", 16 digits, "/", 10 digits.
  static bool IsProductionUnitIdForm(std::string_view unitId);

  AdManager() = default;
  // A clone starts uninitialised, without holders; the flag is not copyable.
  AdManager(const AdManager& other);
  ~AdManager() override;

  std::shared_ptr<Banner> banner;
  std::shared_ptr<Rewarded> reward;

  // Published with release by the layer's completion callback, read with acquire.
  bool IsInitialized() const override { return isInitialized_.load(std::memory_order_acquire); }
  // banner->RequestBanner() once the layer is up and made a banner; nothing otherwise.
  void RequestBanner() override;
  // Asks the joke presenter for a joke; when it ends, cancelled or not, restarts the one-player
  // game with the scores kept. Main thread.
  void DoAJoke();
  // reward->ShowAd() when the rewarded-ad holder exists (the layer is up); nothing otherwise.
  // Main thread; reads IsInitialized first, so a press while the layer comes up is safe.
  void ShowRewardedAd() override;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void Dump(nlohmann::json& out) const override;

 protected:
  std::atomic<bool> isInitialized_{false};

 private:
  // Connects the completion callback to this component for as long as it lives: the layer's
  // thread takes the lock to run the callback, the destructor to cut the connection.
  struct Link {
    std::mutex mutex;
    AdManager* owner = nullptr;
  };
  void OnInitializationComplete(const ads::InitializationStatus& status, ads::AdsSdk& sdk);
  void CutLink();

  std::shared_ptr<Link> link_;
};

}  // namespace bq

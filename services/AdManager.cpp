/*
 * Brings up the ads layer, chooses the ad unit ids and passes the match's banner and rewarded-ad
 * requests on to holders that exist only once the layer has reported back. Start gives the layer a
 * callback that reaches this component through a shared Link; the callback builds the holders on
 * the layer's thread and then raises the flag that the request methods test first. Only the
 * instance that Awake registered goes on to start the layer or to write its state in Dump.
 */
#include "services/AdManager.h"

#include <cctype>

#include <nlohmann/json.hpp>

#include "core/GameManager.h"
#include "core/ReleaseManager.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "presentation/Joker.h"
#include "services/AdsSdk.h"
#include "services/BuildSettings.h"

namespace bq {
namespace {

// `builtIn` serves twice: as the value when `key` is not set and as the replacement when the set
// value is malformed.
std::string ProductionUnit(const BuildSettings& build, const char* key, const char* builtIn) {
  std::string unit = build.Get(key, builtIn);
  if (AdManager::IsProductionUnitIdForm(unit)) return unit;
  Log::ErrorF("ads: the ad unit '{}' of {} is not of the form ca-app-pub-<16 digits>/<10 digits>; {} is used", unit,
              key, builtIn);
  return builtIn;
}

}  // namespace

std::string AdManager::REWARDED_AD_UNIT_ID(World& world) {
  if (ReleaseManager::Of(world).testAds) return TEST_REWARDED_AD_UNIT_ID;
  return ProductionUnit(BuildSettings::Of(world), "ads.rewardedUnitId", PRODUCTION_REWARDED_AD_UNIT_ID);
}

std::string AdManager::BANNER_AD_UNIT_ID(World& world) {
  if (ReleaseManager::Of(world).testAds) return TEST_BANNER_AD_UNIT_ID;
  return ProductionUnit(BuildSettings::Of(world), "ads.bannerUnitId", PRODUCTION_BANNER_AD_UNIT_ID);
}

bool AdManager::IsProductionUnitIdForm(std::string_view unitId) {
  constexpr std::string_view prefix = "ca-app-pub-";
  // The length must be 11 + 16 + 1 + 10 = 38, so `rest` below holds exactly 27 characters and its
  // index 16 is the slash.
  if (unitId.size() != prefix.size() + 16 + 1 + 10 || !unitId.starts_with(prefix)) return false;
  std::string_view rest = unitId.substr(prefix.size());
  for (std::size_t index = 0; index < rest.size(); ++index) {
    // std::isdigit is undefined for negative values, which a non-ASCII byte held in a plain char
    // can be, hence the cast.
    bool digit = std::isdigit(static_cast<unsigned char>(rest[index])) != 0;
    if (index == 16 ? rest[index] != '/' : !digit) return false;
  }
  return true;
}

AdManager::AdManager(const AdManager& other) : ComponentOf<AdManager>(other) {}

AdManager::~AdManager() { CutLink(); }

void AdManager::Awake() {
  if (!ClaimSingleInstance(*this)) return;
  world().services().Register<AdManager, MatchAds>(*this);
  world().DontDestroyOnLoad(gameObject());
}

void AdManager::Start() {
  if (!world().services().Is(*this)) return;
  isInitialized_.store(false, std::memory_order_release);
  // A completion still queued for an earlier link then finds a null owner. The new link has to be
  // complete before Initialize, because in lock-step with no delay the callback runs before
  // Initialize returns.
  CutLink();
  link_ = std::make_shared<Link>();
  link_->owner = this;
  ads::AdsSdk& sdk = ads::AdsSdk::Of(world());
  sdk.Initialize([link = link_, layer = &sdk](const ads::InitializationStatus& status) {
    std::lock_guard lock(link->mutex);
    if (link->owner) link->owner->OnInitializationComplete(status, *layer);
  });
}

void AdManager::OnInitializationComplete(const ads::InitializationStatus& status, ads::AdsSdk& sdk) {
  // The layer's thread. The holders are made first and published by the flag below; the main
  // thread touches them only after it has read the flag.
  Log::Info("The ads SDK was initialised successfully: " + status.text);
  if (ReleaseManager::Of(world()).withAds) banner = std::make_shared<Banner>(sdk);
  reward = Rewarded::Create(sdk);
  isInitialized_.store(true, std::memory_order_release);
}

void AdManager::OnDestroy() { CutLink(); }

// Taking the lock waits for a callback that is already running, so once this returns the layer's
// thread no longer reaches this component through the link. The callback holds the same
// non-recursive mutex, so nothing it calls may come here.
void AdManager::CutLink() {
  if (!link_) return;
  std::lock_guard lock(link_->mutex);
  link_->owner = nullptr;
}

void AdManager::DoAJoke() {
  Joker* joker = world().TryGet<Joker>();
  if (!joker) {
    Log::Error("ads: no joke presenter in this scene; the game restarts without a joke");
    if (GameManager* game = world().TryGet<GameManager>()) game->RestartGameOnePlayer();
    return;
  }
  // The restart goes to the match of the world at the joke's end (the scene may have changed).
  joker->ShowAJoke([world = &world()](bool /*_userCancle*/) {
    if (GameManager* game = world->TryGet<GameManager>()) game->RestartGameOnePlayer();
  });
}

void AdManager::RequestBanner() {
  if (IsInitialized() && banner) banner->RequestBanner();
}

void AdManager::ShowRewardedAd() {
  if (!IsInitialized() || !reward) {
    Log::Info("retry with support: the ads are not up yet");
    return;
  }
  reward->ShowAd();
}

void AdManager::Dump(nlohmann::json& out) const {
  if (!world().services().Is(*this)) return;
  bool initialized = IsInitialized();
  out["adsInitialized"] = initialized;
  if (!initialized) return;
  out["bannerRequested"] = banner && banner->bannerView != nullptr;
  out["rewardedLoaded"] = reward && reward->rewardedAd && reward->rewardedAd->IsLoaded();
  if (auto* sdk = world().TryGet<ads::AdsSdk>()) out["rewardedShowing"] = sdk->IsShowingAd();
}

}  // namespace bq

/*
 * Owns one rewarded ad at a time and turns its events into game actions. Creation loads the ad and
 * connects five handlers. Two of them only log, while the others post work to the main thread: a
 * restart, a call to AdManager, or the change to a new ad, which brings the cycle back to loading.
 */
#include "services/Rewarded.h"

#include "core/GameManager.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "presentation/MainThread.h"
#include "services/AdManager.h"
#include "services/AdsSdk.h"

namespace bq {

Rewarded::Rewarded(ads::AdsSdk& sdk) : sdk_(&sdk), mainThread_(MainThread::DoorOf(sdk.world())) {}

std::shared_ptr<Rewarded> Rewarded::Create(ads::AdsSdk& sdk) {
  auto holder = std::make_shared<Rewarded>(sdk);
  // Not done in the constructor: weak_from_this yields a usable pointer only once a shared_ptr
  // owns the holder. Before that, every handler's lock would fail and its event would be lost.
  holder->CreateAndLoadRewardedAd();
  return holder;
}

void Rewarded::CreateAndLoadRewardedAd() {
  rewardedAd = std::make_shared<ads::RewardedAd>(*sdk_, AdManager::REWARDED_AD_UNIT_ID(sdk_->world()));
  request = std::make_shared<ads::AdRequest>();
  rewardedAd->LoadAd(*request);
  // Connected after the load, as the layer raises nothing before a later frame. A failed load has
  // no handler: ShowAd notices it.
  std::weak_ptr<Rewarded> weak = weak_from_this();
  // The holder owns the ad, so a strong capture here would keep both alive in a cycle. An event
  // that comes after the holder has gone is dropped.
  rewardedAd->OnAdLoaded([weak](const ads::EventArgs& args) {
    if (auto self = weak.lock()) self->HandleRewardedAdLoaded(args);
  });
  rewardedAd->OnAdOpening([weak](const ads::EventArgs& args) {
    if (auto self = weak.lock()) self->HandleRewardedAdOpening(args);
  });
  rewardedAd->OnAdFailedToShow([weak](const ads::AdErrorEventArgs& args) {
    if (auto self = weak.lock()) self->HandleRewardedAdFailedToShow(args);
  });
  rewardedAd->OnUserEarnedReward([weak](const ads::Reward& reward) {
    if (auto self = weak.lock()) self->HandleUserEarnedReward(reward);
  });
  rewardedAd->OnAdClosed([weak](const ads::EventArgs& args) {
    if (auto self = weak.lock()) self->HandleRewardedAdClosed(args);
  });
}

void Rewarded::ShowAd() {
  if (rewardedAd && rewardedAd->IsLoaded()) {
    rewardedAd->Show();
    return;
  }
  SetupNewAd();
}

void Rewarded::SetupNewAd() {
  rewardedAd.reset();
  request.reset();
  CreateAndLoadRewardedAd();
}

void Rewarded::HandleRewardedAdLoaded(const ads::EventArgs& /*args*/) {
  Log::Info("HandleRewardedAdLoaded event received");
}

void Rewarded::HandleRewardedAdOpening(const ads::EventArgs& /*args*/) {
  Log::Info("HandleRewardedAdOpening event received");
}

void Rewarded::HandleRewardedAdFailedToShow(const ads::AdErrorEventArgs& args) {
  Log::Info("HandleRewardedAdFailedToShow event received with message: " + args.message);
  // Captures the world and not the holder, so the restart does not depend on the holder still
  // existing. Without a GameManager nothing happens.
  mainThread_.Post([world = &sdk_->world()] {
    if (GameManager* game = world->TryGet<GameManager>()) game->RestartGameOnePlayer();
  });
}

void Rewarded::HandleUserEarnedReward(const ads::Reward& /*reward*/) { RewardUser(); }

void Rewarded::RewardUser() {
  mainThread_.Post([world = &sdk_->world()] {
    if (AdManager* ads = world->TryGet<AdManager>()) ads->DoAJoke();
  });
}

void Rewarded::HandleRewardedAdClosed(const ads::EventArgs& /*args*/) {
  Log::Info(std::string("HandleRewardedAdClosed event received") + ads::EventArgs::TypeName());
  // Posted because SetupNewAd replaces `rewardedAd`, which ShowAd reads on the main thread. If the
  // holder is gone by then, no new ad is loaded.
  mainThread_.Post([weak = weak_from_this()] {
    if (auto self = weak.lock()) self->SetupNewAd();
  });
}

}  // namespace bq

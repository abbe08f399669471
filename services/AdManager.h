#pragma once
// AdManager: brings up the ads layer, places the banner at the bottom and keeps one rewarded
// "video" loaded for the one-player game-over screen's retry-with-support button. Kept across
// scene loads; reached through Instance. The layer raises its events on a thread of its own;
// work that touches the game goes through the main-thread job queue.
#include <atomic>
#include <memory>

#include "engine/Component.h"
#include "engine/Ref.h"

namespace bq {

class Banner;
class Rewarded;

class AdManager : public ComponentOf<AdManager> {
 public:
  static inline Ref<AdManager> Instance;

  std::shared_ptr<Banner> banner;
  std::shared_ptr<Rewarded> reward;

  // Published with release by the layer's completion callback, read with acquire.
  bool IsInitialized() const { return isInitialized_.load(std::memory_order_acquire); }
  void DoAJoke();
  // reward->ShowAd() when the rewarded-ad holder exists (the layer is up); nothing otherwise.
  void ShowRewardedAd();

 protected:
  std::atomic<bool> isInitialized_{false};
};

}  // namespace bq

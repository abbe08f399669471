#pragma once
// SpaceForBannerAd: lifts its scene object 0.9 world units before its first frame when ads are on
// (ReleaseManager::withAds), so that the banner strip at the bottom of the screen does not cover
// it; z is set to 0. With ads off it moves nothing.
#include "engine/Component.h"

namespace bq {

class SpaceForBannerAd : public ComponentOf<SpaceForBannerAd> {
 public:
  static constexpr float LIFT_WORLD_UNITS = 0.9f;

  void Start() override;
};

}  // namespace bq

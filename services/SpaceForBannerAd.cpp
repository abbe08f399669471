/*
 * Raises the object once, in Start, when ads are on: a world y of 2.0 becomes 2.9.
 */
#include "services/SpaceForBannerAd.h"

#include "core/ReleaseManager.h"
#include "engine/GameObject.h"
#include "engine/World.h"

namespace bq {

void SpaceForBannerAd::Start() {
  if (!ReleaseManager::Of(world()).withAds) return;
  Vec3 position = transform().position();
  transform().SetPosition({position.x, position.y + LIFT_WORLD_UNITS, 0});
}

}  // namespace bq

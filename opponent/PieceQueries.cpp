/*
 * Forwards the opponent's overlap questions to the world's physics; without a physics world they
 * report empty space instead of failing.
 */
#include "opponent/PieceQueries.h"

#include "engine/World.h"
#include "engine/physics/PhysicsWorld.h"

namespace bq {

bool AnyColliderInBox(World& world, Vec2 center, Vec2 size, float angleDegrees, int layerMask) {
  auto* physics = world.TryGet<PhysicsWorld>();
  return physics != nullptr && physics->OverlapBox(center, size, angleDegrees, layerMask) != nullptr;
}

bool AnyColliderNear(World& world, Vec2 origin, float radius, int layerMask) {
  auto* physics = world.TryGet<PhysicsWorld>();
  return physics != nullptr && static_cast<bool>(physics->CircleCast(origin, radius, {0, -1}, 0, layerMask));
}

void CollectNearShapes(World& world, const Aabb& area, int layerMask, std::vector<NearShape>& out) {
  auto* physics = world.TryGet<PhysicsWorld>();
  // `out` is not cleared here: a caller reusing it must empty it first, as PileSurface::Measure
  // does for each slice.
  if (physics != nullptr) physics->CollectShapes(area, layerMask, out);
}

}  // namespace bq

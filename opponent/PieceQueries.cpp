// The box query in two halves. PhysicsWorld::OverlapBox builds the box as a polygon in world
// coordinates without skin, looks its AABB up in the broad-phase tree, keeps colliders that are on
// the mask and not being destroyed, and counts a shape as found when the GJK distance between the
// two cores is within the shape's geometric radius (a circle's radius, a box's rounding; Box2D's
// polygon skin left out) plus 10 epsilon. The halves below repeat exactly those steps, on the
// same inputs, so they decide every query alike.
#include "opponent/PieceQueries.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <box2d/b2_distance.h>
#include <box2d/box2d.h>

#include "engine/World.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsWorld.h"

namespace bq {
namespace {

constexpr float OVERLAP_TOLERANCE = 10.0f * b2_epsilon;

bool Accepts(const Collider2D* collider, int layerMask) {
  return collider && !collider->IsDestroyed() && ((static_cast<std::uint32_t>(layerMask) >> collider->cachedLayer()) & 1u);
}

float GeometricRadius(const b2Shape& shape) {
  if (shape.GetType() == b2Shape::e_circle) return shape.m_radius;
  if (shape.GetType() == b2Shape::e_polygon) return std::max(0.0f, shape.m_radius - b2_polygonRadius);
  return 0.0f;
}

// Walks the broad phase itself (rather than b2World::QueryAABB) to learn each proxy's box in the
// tree and its child index.
class ShapeCollector {
 public:
  ShapeCollector(const b2BroadPhase& broadPhase, int layerMask, std::vector<NearShape>& out)
      : broadPhase_(broadPhase), layerMask_(layerMask), out_(out) {}

  bool QueryCallback(int32 proxyId) {
    auto* proxy = static_cast<b2FixtureProxy*>(broadPhase_.GetUserData(proxyId));
    b2Fixture* fixture = proxy->fixture;
    auto* collider = reinterpret_cast<const Collider2D*>(fixture->GetUserData().pointer);
    if (!Accepts(collider, layerMask_)) return true;
    NearShape shape;
    shape.shape = fixture->GetShape();
    shape.childIndex = proxy->childIndex;
    shape.transform = fixture->GetBody()->GetTransform();
    shape.broadAabb = broadPhase_.GetFatAABB(proxyId);
    shape.geometricRadius = GeometricRadius(*shape.shape);
    out_.push_back(shape);
    return true;
  }

 private:
  const b2BroadPhase& broadPhase_;
  int layerMask_;
  std::vector<NearShape>& out_;
};

}  // namespace

bool AnyColliderInBox(World& world, Vec2 center, Vec2 size, float angleDegrees, int layerMask) {
  auto* physics = world.TryGet<PhysicsWorld>();
  return physics != nullptr && physics->OverlapBox(center, size, angleDegrees, layerMask) != nullptr;
}

bool AnyColliderNear(World& world, Vec2 origin, float radius, int layerMask) {
  auto* physics = world.TryGet<PhysicsWorld>();
  return physics != nullptr && static_cast<bool>(physics->CircleCast(origin, radius, {0, -1}, 0, layerMask));
}

QueryBox MakeQueryBox(Vec2 center, Vec2 size, float angleDegrees) {
  QueryBox box;
  float halfWidth = size.x * 0.5f;
  float halfHeight = size.y * 0.5f;
  if (!(halfWidth > 0) || !(halfHeight > 0) || !std::isfinite(halfWidth) || !std::isfinite(halfHeight)) return box;
  box.valid = true;
  box.polygon.SetAsBox(halfWidth, halfHeight, b2Vec2(center.x, center.y), angleDegrees * DEG_TO_RAD);
  box.polygon.m_radius = 0;
  b2Transform identity;
  identity.SetIdentity();
  box.polygon.ComputeAABB(&box.aabb, identity, 0);
  return box;
}

void CollectNearShapes(World& world, const b2AABB& area, int layerMask, std::vector<NearShape>& out) {
  auto* physics = world.TryGet<PhysicsWorld>();
  if (physics == nullptr) return;
  const b2BroadPhase& broadPhase = physics->box2d().GetContactManager().m_broadPhase;
  ShapeCollector collector(broadPhase, layerMask, out);
  broadPhase.Query(&collector, area);
}

bool Overlaps(const QueryBox& box, const NearShape& shape) {
  if (!box.valid || !b2TestOverlap(box.aabb, shape.broadAabb)) return false;
  b2DistanceInput input;
  input.proxyA.Set(&box.polygon, 0);
  input.proxyB.Set(shape.shape, shape.childIndex);
  input.transformA.SetIdentity();
  input.transformB = shape.transform;
  input.useRadii = false;
  b2SimplexCache cache;
  cache.count = 0;
  b2DistanceOutput output;
  b2Distance(&output, &cache, &input);
  return output.distance <= 0.0f + shape.geometricRadius + OVERLAP_TOLERANCE;
}

}  // namespace bq

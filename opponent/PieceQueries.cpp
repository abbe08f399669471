// The box query in two halves: a broad collection of the shapes near a band of candidates, then
// the exact test per candidate. Both use the physics queries' own overlap rule
// (engine/physics/OverlapTests.h), so they decide every query as PhysicsWorld::OverlapBox does.
#include "opponent/PieceQueries.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <box2d/b2_distance.h>
#include <box2d/box2d.h>

#include "engine/World.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/OverlapTests.h"
#include "engine/physics/PhysicsWorld.h"

namespace bq {
namespace {

using overlap::Accepts;
using overlap::GeometricRadius;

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
  if (!overlap::MakeBox(center, size, angleDegrees, box.polygon)) return box;
  box.valid = true;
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
  b2Transform identity;
  identity.SetIdentity();
  return overlap::CoresTouch(box.polygon, 0, identity, *shape.shape, shape.childIndex, shape.transform);
}

}  // namespace bq

#include "opponent/PieceQueries.h"

#include <box2d/box2d.h>

#include "engine/World.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsWorld.h"

namespace bq {
namespace {

bool OnMask(const Collider2D& collider, int layerMask) {
  int layer = collider.cachedLayer();
  return layer >= 0 && layer < 32 && (layerMask & (1 << layer)) != 0;
}

class ShapeCollector final : public b2QueryCallback {
 public:
  ShapeCollector(int layerMask, std::vector<NearShape>& out) : layerMask_(layerMask), out_(out) {}

  bool ReportFixture(b2Fixture* fixture) override {
    auto* collider = reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer);
    if (collider == nullptr || !OnMask(*collider, layerMask_)) return true;
    NearShape shape;
    shape.shape = fixture->GetShape();
    shape.childIndex = 0;
    shape.transform = fixture->GetBody()->GetTransform();
    shape.broadAabb = fixture->GetAABB(0);
    out_.push_back(shape);
    return true;
  }

 private:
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
  box.polygon.SetAsBox(size.x * 0.5f, size.y * 0.5f);
  box.transform.Set(b2Vec2(center.x, center.y), angleDegrees * DEG_TO_RAD);
  box.polygon.ComputeAABB(&box.aabb, box.transform, 0);
  return box;
}

void CollectNearShapes(World& world, const b2AABB& area, int layerMask, std::vector<NearShape>& out) {
  auto* physics = world.TryGet<PhysicsWorld>();
  if (physics == nullptr) return;
  ShapeCollector collector(layerMask, out);
  physics->box2d().QueryAABB(&collector, area);
}

bool Overlaps(const QueryBox& box, const NearShape& shape) {
  return b2TestOverlap(box.aabb, shape.broadAabb) &&
         b2TestOverlap(&box.polygon, 0, shape.shape, shape.childIndex, box.transform, shape.transform);
}

}  // namespace bq

// The physics world's queries: rays, circle casts and overlap tests.
//
// Shapes are tested as given: Box2D's collision skin on polygons (b2_polygonRadius) is left out
// of overlap tests, so a box query finds what its box overlaps or touches, not what is within a
// skin's width of it.
#include <algorithm>
#include <cmath>

#include <box2d/b2_distance.h>
#include <box2d/box2d.h>

#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/physics/internal/Box2DConvert.h"
#include "engine/physics/internal/OverlapTests.h"

namespace bq {
namespace {

// Rays and casts of unlimited length stop here (well beyond any scene).
constexpr float LONGEST_CAST = 1e5f;
constexpr float OVERLAP_TOLERANCE = overlap::TOLERANCE;

// The fixture's user data holds the address of its collider; a zero value comes back as null,
// which Accepts refuses.
Collider2D* ColliderOf(b2Fixture* fixture) { return reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer); }

using overlap::Accepts;
using overlap::GeometricRadius;

// Whether the query shape (with its geometric radius) overlaps or touches the fixture. `queryBox`
// bounds the query shape: the fixture's tight box (the tree holds fattened ones) rules most
// near misses out before the distance test. The box is widened by the test's tolerance, so the
// pre-check never refuses what the distance test would accept.
bool Overlaps(const b2Shape& query, float queryRadius, const b2Transform& queryTransform, const b2AABB& queryBox,
              const b2Fixture& fixture) {
  const b2Shape* shape = fixture.GetShape();
  const b2Transform& transform = fixture.GetBody()->GetTransform();
  b2AABB widened = queryBox;
  widened.lowerBound -= b2Vec2(OVERLAP_TOLERANCE, OVERLAP_TOLERANCE);
  widened.upperBound += b2Vec2(OVERLAP_TOLERANCE, OVERLAP_TOLERANCE);
  // A chain shape has one child per edge, each with its own box; touching one child is enough.
  for (int32 child = 0; child < shape->GetChildCount(); ++child) {
    if (!b2TestOverlap(widened, fixture.GetAABB(child))) continue;
    if (overlap::CoresTouch(query, queryRadius, queryTransform, *shape, child, transform)) return true;
  }
  return false;
}

// Tree query with a shape; stops at the first hit unless collecting all.
class OverlapQuery final : public b2QueryCallback {
 public:
  // Keeps references to the shape, transform and box, so they must outlive the tree query.
  // RunOverlap holds them on its stack for that time.
  OverlapQuery(const b2Shape& shape, float radius, const b2Transform& transform, const b2AABB& box, int layerMask,
               std::vector<Collider2D*>* all)
      : shape_(shape), radius_(radius), transform_(transform), box_(box), layerMask_(layerMask), all_(all) {}

  bool ReportFixture(b2Fixture* fixture) override {
    Collider2D* collider = ColliderOf(fixture);
    // Returning true tells Box2D to go on with the next fixture; false ends the query.
    if (!Accepts(collider, layerMask_)) return true;
    // A collider can be reported more than once, through several fixtures or chain children.
    // Checking the list first keeps it unique and saves the distance test.
    if (all_ && std::find(all_->begin(), all_->end(), collider) != all_->end()) return true;
    if (!Overlaps(shape_, radius_, transform_, box_, *fixture)) return true;
    if (!all_) {
      found = collider;
      return false;
    }
    all_->push_back(collider);
    return true;
  }

  // Set only in first-hit mode; stays null when collecting.
  Collider2D* found = nullptr;

 private:
  const b2Shape& shape_;
  float radius_;
  const b2Transform& transform_;
  const b2AABB& box_;
  int layerMask_;
  // Null selects first-hit mode.
  std::vector<Collider2D*>* all_;
};

// Shared by the overlap queries and the inside tests of the casts. The shape already holds world
// coordinates, hence the identity transform. Without `all` it returns the first match in tree
// order, which need not be the nearest; with `all` the results go there and the return value is
// null.
Collider2D* RunOverlap(const b2World& world, const b2Shape& shape, float radius, int layerMask,
                       std::vector<Collider2D*>* all) {
  b2Transform identity;
  identity.SetIdentity();
  b2AABB box;
  shape.ComputeAABB(&box, identity, 0);  // includes a circle's radius
  OverlapQuery query(shape, radius, identity, box, layerMask, all);
  world.QueryAABB(&query, box);
  return query.found;
}

// A point, as a circle of no size: finds what contains it (or has it on its edge).
b2CircleShape PointShape(Vec2 point) {
  b2CircleShape circle;
  circle.m_p = ToB2(point);
  circle.m_radius = 0;
  return circle;
}

// Infinity and NaN become LONGEST_CAST, negative lengths become 0, and 250000 is cut to 100000.
float CastLength(float distance) {
  return std::isfinite(distance) ? std::clamp(distance, 0.0f, LONGEST_CAST) : LONGEST_CAST;
}

// The hit for a cast that begins in contact: fraction 0 sorts it ahead of hits further along.
// Expects a unit direction, or zero, which gives a zero normal.
RaycastHit2D StartInsideHit(Collider2D* collider, Vec2 origin, Vec2 direction) {
  RaycastHit2D hit;
  hit.collider = collider;
  hit.rigidbody = collider->attachedRigidbody();
  hit.point = origin;
  hit.centroid = origin;
  hit.normal = -direction;
  hit.distance = 0;
  hit.fraction = 0;
  return hit;
}

void KeepNearestPerCollider(std::vector<RaycastHit2D>& hits) {
  // Sorting first means the first entry seen for a collider is its nearest. Hits A 0.5, B 0.2, A
  // 0.3 become B 0.2, A 0.3. Being stable, the sort keeps the reporting order for equal fractions.
  std::stable_sort(hits.begin(), hits.end(),
                   [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.fraction < b.fraction; });
  std::vector<RaycastHit2D> unique;
  for (const RaycastHit2D& hit : hits) {
    bool seen = std::any_of(unique.begin(), unique.end(),
                            [&](const RaycastHit2D& kept) { return kept.collider == hit.collider; });
    if (!seen) unique.push_back(hit);
  }
  hits = std::move(unique);
}

// Ray callback with two modes: with a list it gathers every accepted hit, without one it narrows
// the ray down to the nearest. The returned number steers Box2D: -1 ignores the fixture, 1 leaves
// the ray at full length, a fraction shortens it.
class RayQuery final : public b2RayCastCallback {
 public:
  RayQuery(int layerMask, float length, std::vector<RaycastHit2D>* all)
      : layerMask_(layerMask), length_(length), all_(all) {}

  float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
    Collider2D* collider = ColliderOf(fixture);
    if (!Accepts(collider, layerMask_)) return -1.0f;  // not there for this ray
    RaycastHit2D hit;
    hit.collider = collider;
    hit.rigidbody = collider->attachedRigidbody();
    hit.point = FromB2(point);
    hit.centroid = hit.point;
    hit.normal = FromB2(normal);
    hit.fraction = fraction;
    // Box2D reports a fraction of the ray, so 0.25 on a length of 40 is a distance of 10.
    // `length_` must match the segment passed to RayCast.
    hit.distance = fraction * length_;
    if (all_) {
      all_->push_back(hit);
      return 1.0f;  // keep going: all hits
    }
    // No comparison is needed: the returned fraction clips the ray, so a later report cannot be
    // farther away.
    nearest = hit;
    return fraction;  // only nearer ones from now on
  }

  // Stays an empty hit when nothing is struck or when hits go to the list.
  RaycastHit2D nearest;

 private:
  int layerMask_;
  float length_;
  std::vector<RaycastHit2D>* all_;
};

}  // namespace

// ---- rays ------------------------------------------------------------------------------------

RaycastHit2D PhysicsWorld::Raycast(Vec2 origin, Vec2 direction, float distance, int layerMask) const {
  Vec2 unit = direction.Normalized();
  float length = CastLength(distance);
  // A ray that starts inside a collider hits it at once.
  b2CircleShape start = PointShape(origin);
  // Tested separately because Box2D's ray test does not report a shape that contains the ray's
  // start.
  if (Collider2D* inside = RunOverlap(*box2d_, start, 0, layerMask, nullptr))
    return StartInsideHit(inside, origin, unit);
  // Comes after the inside test, so a cast without direction or length still finds what covers the
  // origin. Box2D asserts on a ray of zero length.
  if (unit == Vec2{} || length <= 0) return {};
  RayQuery query(layerMask, length, nullptr);
  box2d_->RayCast(&query, ToB2(origin), ToB2(origin + unit * length));
  return query.nearest;
}

std::vector<RaycastHit2D> PhysicsWorld::RaycastAll(Vec2 origin, Vec2 direction, float distance, int layerMask) const {
  Vec2 unit = direction.Normalized();
  float length = CastLength(distance);
  std::vector<RaycastHit2D> hits;
  std::vector<Collider2D*> inside;
  b2CircleShape start = PointShape(origin);
  RunOverlap(*box2d_, start, 0, layerMask, &inside);
  // These colliders enter at distance 0; if the ray also strikes one of them through another
  // fixture, KeepNearestPerCollider drops the farther hit.
  for (Collider2D* collider : inside) hits.push_back(StartInsideHit(collider, origin, unit));
  if (unit != Vec2{} && length > 0) {
    RayQuery query(layerMask, length, &hits);
    box2d_->RayCast(&query, ToB2(origin), ToB2(origin + unit * length));
  }
  // The tree reports hits in no useful order; this sorts them nearest first and leaves one per
  // collider.
  KeepNearestPerCollider(hits);
  return hits;
}

// ---- circle casts -----------------------------------------------------------------------------

namespace {

// Tests each fixture near the swept circle: first for contact at the start, then by moving the
// circle along the path. It may add several hits per collider, so CastCircle has to reduce the
// list afterwards.
class CircleCastQuery final : public b2QueryCallback {
 public:
  CircleCastQuery(Vec2 origin, float radius, Vec2 unit, float length, int layerMask, std::vector<RaycastHit2D>& hits)
      : origin_(origin), radius_(radius), unit_(unit), length_(length), layerMask_(layerMask), hits_(hits) {
    // The circle sits at its local origin because the start transform supplies the position;
    // setting both would add the origin twice.
    circle_.m_p.SetZero();
    circle_.m_radius = radius;
  }

  bool ReportFixture(b2Fixture* fixture) override {
    Collider2D* collider = ColliderOf(fixture);
    if (!Accepts(collider, layerMask_)) return true;
    const b2Shape* shape = fixture->GetShape();
    b2Transform start(ToB2(origin_), b2Rot(0));
    b2AABB startBox;
    startBox.lowerBound = ToB2(origin_ - Vec2{radius_, radius_});
    startBox.upperBound = ToB2(origin_ + Vec2{radius_, radius_});
    // b2ShapeCast returns false for shapes that already overlap, so contact at the start needs its
    // own test.
    if (Overlaps(circle_, radius_, start, startBox, *fixture)) {
      hits_.push_back(StartInsideHit(collider, origin_, unit_));
      return true;
    }
    if (length_ <= 0) return true;
    for (int32 child = 0; child < shape->GetChildCount(); ++child) {
      b2ShapeCastInput input;
      input.proxyA.Set(shape, child);
      // Set copies the shape's full radius, which for polygons includes the skin; put the
      // geometric part in its place, as the overlap test does.
      input.proxyA.m_radius = GeometricRadius(*shape);
      input.proxyB.Set(&circle_, 0);
      input.proxyB.m_radius = radius_;
      input.transformA = fixture->GetBody()->GetTransform();
      input.transformB = start;
      // Only the circle moves. The full path is one translation, so `lambda` is the fraction of it
      // covered at contact.
      input.translationB = ToB2(unit_ * length_);
      b2ShapeCastOutput output;
      if (!b2ShapeCast(&output, &input) || output.lambda > 1.0f) continue;
      RaycastHit2D hit;
      hit.collider = collider;
      hit.rigidbody = collider->attachedRigidbody();
      hit.fraction = output.lambda;
      hit.distance = output.lambda * length_;
      // Where the circle's centre is at contact: from (1,0) along (1,0) with length 20 and lambda
      // 0.25, the distance is 5 and the centre (6,0).
      hit.centroid = origin_ + unit_ * hit.distance;
      hit.point = FromB2(output.point);
      hit.normal = FromB2(output.normal);
      hits_.push_back(hit);
    }
    return true;
  }

 private:
  b2CircleShape circle_;
  Vec2 origin_;
  float radius_;
  Vec2 unit_;
  float length_;
  int layerMask_;
  std::vector<RaycastHit2D>& hits_;
};

std::vector<RaycastHit2D> CastCircle(const b2World& world, Vec2 origin, float radius, Vec2 direction, float distance,
                                     int layerMask) {
  std::vector<RaycastHit2D> hits;
  Vec2 unit = direction.Normalized();
  // Without a direction the cast shrinks to an overlap test at the origin.
  float length = unit == Vec2{} ? 0.0f : CastLength(distance);
  radius = std::max(0.0f, radius);
  Vec2 end = origin + unit * length;
  // Box around the whole path: radius 1 from (0,0) to (10,0) gives (-1,-1) to (11,1). On a slanted
  // path it also covers space beside the path, which the exact tests in the callback sort out.
  b2AABB swept;
  swept.lowerBound = b2Vec2(std::min(origin.x, end.x) - radius, std::min(origin.y, end.y) - radius);
  swept.upperBound = b2Vec2(std::max(origin.x, end.x) + radius, std::max(origin.y, end.y) + radius);
  CircleCastQuery query(origin, radius, unit, length, layerMask, hits);
  world.QueryAABB(&query, swept);
  KeepNearestPerCollider(hits);
  return hits;
}

}  // namespace

RaycastHit2D PhysicsWorld::CircleCast(Vec2 origin, float radius, Vec2 direction, float distance, int layerMask) const {
  if (distance == 0 || direction == Vec2{}) {
    // Only what overlaps the circle where it stands.
    b2CircleShape circle;
    circle.m_p = ToB2(origin);
    circle.m_radius = std::max(0.0f, radius);
    Collider2D* found = RunOverlap(*box2d_, circle, circle.m_radius, layerMask, nullptr);
    return found ? StartInsideHit(found, origin, direction.Normalized()) : RaycastHit2D{};
  }
  std::vector<RaycastHit2D> hits = CastCircle(*box2d_, origin, radius, direction, distance, layerMask);
  // The list is sorted, so the front is the nearest hit.
  return hits.empty() ? RaycastHit2D{} : hits.front();
}

// Gives one hit per collider, nearest first; those touching the circle at the start have distance
// 0.
std::vector<RaycastHit2D> PhysicsWorld::CircleCastAll(Vec2 origin, float radius, Vec2 direction, float distance,
                                                      int layerMask) const {
  return CastCircle(*box2d_, origin, radius, direction, distance, layerMask);
}

// ---- overlaps ---------------------------------------------------------------------------------

using overlap::MakeBox;

Collider2D* PhysicsWorld::OverlapBox(Vec2 center, Vec2 size, float angleDegrees, int layerMask) const {
  b2PolygonShape box;
  // An empty or non-finite size finds nothing rather than acting as a point.
  if (!MakeBox(center, size, angleDegrees, box)) return nullptr;
  // Radius 0 is right here because MakeBox has taken the skin off the polygon.
  return RunOverlap(*box2d_, box, 0, layerMask, nullptr);
}

std::vector<Collider2D*> PhysicsWorld::OverlapBoxAll(Vec2 center, Vec2 size, float angleDegrees, int layerMask) const {
  std::vector<Collider2D*> found;
  b2PolygonShape box;
  if (MakeBox(center, size, angleDegrees, box)) RunOverlap(*box2d_, box, 0, layerMask, &found);
  return found;
}

Collider2D* PhysicsWorld::OverlapCircle(Vec2 center, float radius, int layerMask) const {
  b2CircleShape circle;
  circle.m_p = ToB2(center);
  // A negative radius acts as 0, a point. The value is needed twice: in the shape for its bounding
  // box, and as an argument because the distance test measures between cores.
  circle.m_radius = std::max(0.0f, radius);
  return RunOverlap(*box2d_, circle, circle.m_radius, layerMask, nullptr);
}

std::vector<Collider2D*> PhysicsWorld::OverlapCircleAll(Vec2 center, float radius, int layerMask) const {
  std::vector<Collider2D*> found;
  b2CircleShape circle;
  circle.m_p = ToB2(center);
  circle.m_radius = std::max(0.0f, radius);
  RunOverlap(*box2d_, circle, circle.m_radius, layerMask, &found);
  return found;
}

Collider2D* PhysicsWorld::OverlapPoint(Vec2 point, int layerMask) const {
  b2CircleShape shape = PointShape(point);
  return RunOverlap(*box2d_, shape, 0, layerMask, nullptr);
}

std::vector<Collider2D*> PhysicsWorld::OverlapPointAll(Vec2 point, int layerMask) const {
  std::vector<Collider2D*> found;
  b2CircleShape shape = PointShape(point);
  RunOverlap(*box2d_, shape, 0, layerMask, &found);
  return found;
}

namespace overlap {

bool Accepts(const Collider2D* collider, int layerMask) {
  // The mask is shifted as unsigned so that bit 31 works like the others. Mask 64 accepts layer 6,
  // as 64 >> 6 is 1; ALL_LAYERS has every bit set. The cached layer must be 0 to 31.
  return collider && !collider->IsDestroyed() &&
         ((static_cast<std::uint32_t>(layerMask) >> collider->cachedLayer()) & 1u);
}

float GeometricRadius(const b2Shape& shape) {
  // Box2D adds its skin to every polygon; the rounding of a rounded box is what lies beyond it.
  if (shape.GetType() == b2Shape::e_circle) return shape.m_radius;
  // A radius of skin plus 0.2 gives 0.2. The lower limit covers polygons whose radius is less than
  // the skin, such as the boxes from MakeBox.
  if (shape.GetType() == b2Shape::e_polygon) return std::max(0.0f, shape.m_radius - b2_polygonRadius);
  return 0.0f;
}

bool MakeBox(Vec2 center, Vec2 size, float angleDegrees, b2PolygonShape& box) {
  float halfWidth = size.x * 0.5f;
  float halfHeight = size.y * 0.5f;
  // Written as !(x > 0) so that NaN is refused along with zero and negative sizes.
  if (!(halfWidth > 0) || !(halfHeight > 0) || !std::isfinite(halfWidth) || !std::isfinite(halfHeight)) return false;
  box.SetAsBox(halfWidth, halfHeight, ToB2(center), angleDegrees * DEG_TO_RAD);
  // A new b2PolygonShape starts with the skin as its radius, and SetAsBox leaves it there.
  box.m_radius = 0;
  return true;
}

bool CoresTouch(const b2Shape& query, float queryRadius, const b2Transform& queryTransform, const b2Shape& shape,
                int child, const b2Transform& transform) {
  b2DistanceProxy proxy;
  // Uses child 0 only, so the query shape must have a single child, like a circle or polygon.
  proxy.Set(&query, 0);
  return CoresTouch(proxy, queryRadius, queryTransform, shape, child, transform);
}

// Takes a ready proxy, so a caller testing one query shape against many others can build it once.
bool CoresTouch(const b2DistanceProxy& query, float queryRadius, const b2Transform& queryTransform,
                const b2Shape& shape, int child, const b2Transform& transform) {
  b2DistanceInput input;
  input.proxyA = query;
  input.proxyB.Set(&shape, child);
  input.transformA = queryTransform;
  input.transformB = transform;
  // Measure between cores only; the wanted radii are added in the comparison below.
  input.useRadii = false;
  b2SimplexCache cache;
  // Tells b2Distance that there is no earlier result to start from; the cache is not initialised
  // by itself.
  cache.count = 0;
  b2DistanceOutput output;
  b2Distance(&output, &cache, &input);
  // Circles of radius 0.5 and 1 have their centres as cores, so they touch up to 1.5 apart, plus
  // the tolerance. Overlapping cores have distance 0.
  return output.distance <= queryRadius + GeometricRadius(shape) + TOLERANCE;
}

}  // namespace overlap

}  // namespace bq

// The two halves of the box query: collecting the shapes in the broad phase near an area, and the
// tests on one collected shape. Both use the physics queries' own overlap rule
// (internal/OverlapTests.h), so they decide every box as PhysicsWorld::OverlapBox does.
#include "engine/physics/ShapeQueries.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <box2d/box2d.h>

#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/internal/Box2DConvert.h"
#include "engine/physics/internal/OverlapTests.h"

namespace bq {
namespace {

b2AABB ToB2Box(const Aabb& box) {
  b2AABB out;
  out.lowerBound = {box.lower.x, box.lower.y};
  out.upperBound = {box.upper.x, box.upper.y};
  return out;
}

Aabb FromB2Box(const b2AABB& box) {
  return {{box.lowerBound.x, box.lowerBound.y}, {box.upperBound.x, box.upperBound.y}};
}

// Makes a world-space copy of a circle or polygon. Edges and chains get no outline data and keep
// the default kind.
ShapeOutline MakeOutline(const b2Shape& shape, const b2Transform& transform) {
  ShapeOutline outline;
  if (shape.GetType() == b2Shape::e_circle) {
    outline.kind = ShapeOutline::Kind::Circle;
    outline.center = FromB2(b2Mul(transform, static_cast<const b2CircleShape&>(shape).m_p));
  } else if (shape.GetType() == b2Shape::e_polygon) {
    const auto& polygon = static_cast<const b2PolygonShape&>(shape);
    outline.kind = ShapeOutline::Kind::Polygon;
    // Bounds the writes to 8 vertices and normals, even if Box2D is built with a higher vertex
    // limit.
    outline.count = std::min(polygon.m_count, 8);
    for (int index = 0; index < outline.count; ++index) {
      outline.vertices[index] = FromB2(b2Mul(transform, polygon.m_vertices[index]));
      // Normals are directions, so they are rotated but not shifted.
      outline.normals[index] = FromB2(b2Mul(transform.q, polygon.m_normals[index]));
    }
  }
  return outline;
}

// ---- distances to a shape's core (radii left out) ----------------------------------------------

float SegmentDistanceSquared(b2Vec2 point, b2Vec2 from, b2Vec2 to) {
  b2Vec2 edge = to - from;
  b2Vec2 offset = point - from;
  float along = b2Dot(offset, edge);
  // Also catches a segment of zero length, where along is 0, so the division below cannot be by
  // zero.
  if (along <= 0) return b2Dot(offset, offset);
  float lengthSquared = b2Dot(edge, edge);
  if (along >= lengthSquared) return b2DistanceSquared(point, to);
  // The point projects onto the segment's inside. For the segment (0, 0) to (4, 0) and the point
  // (1, 3), cross is -12 and the squared distance 144 / 16 = 9.
  float cross = b2Cross(offset, edge);
  return cross * cross / lengthSquared;
}

float SegmentDistance(b2Vec2 point, b2Vec2 from, b2Vec2 to) {
  return std::sqrt(SegmentDistanceSquared(point, from, to));
}

float PolygonCoreDistance(b2Vec2 local, const b2PolygonShape& polygon) {
  bool inside = true;
  for (int index = 0; index < polygon.m_count; ++index) {
    // Being in front of one edge line is enough to be outside a convex polygon. A point on the
    // border counts as inside and gets distance 0.
    if (b2Dot(polygon.m_normals[index], local - polygon.m_vertices[index]) > 0) {
      inside = false;
      break;
    }
  }
  if (inside) return 0;
  // Compares squared distances, so one square root at the end is enough.
  float best = std::numeric_limits<float>::max();
  for (int index = 0; index < polygon.m_count; ++index) {
    int next = index + 1 < polygon.m_count ? index + 1 : 0;
    best = std::min(best, SegmentDistanceSquared(local, polygon.m_vertices[index], polygon.m_vertices[next]));
  }
  return std::sqrt(best);
}

// Both limits belong to Between: a distance equal to inner or outer is not settled either way.
ShapeReach Classify(float distance, float inner, float outer) {
  if (distance < inner) return ShapeReach::Within;
  if (distance > outer) return ShapeReach::Beyond;
  return ShapeReach::Between;
}

// The largest signed distance of the point from the polygon's edge lines is a lower bound of its
// distance to a convex polygon (and not above 0 inside it): most shapes are settled by it alone.
ShapeReach ClassifyPolygon(b2Vec2 local, const b2PolygonShape& polygon, float inner, float outer) {
  float largest = -std::numeric_limits<float>::max();
  int largestEdge = 0;
  for (int index = 0; index < polygon.m_count; ++index) {
    float separation = b2Dot(polygon.m_normals[index], local - polygon.m_vertices[index]);
    // The distance is at least this separation, so one edge can rule the shape out without looking
    // at the rest.
    if (separation > outer) return ShapeReach::Beyond;
    if (separation > largest) {
      largest = separation;
      largestEdge = index;
    }
  }
  // Inside, the core distance is 0, which is below inner just when inner is positive.
  if (largest <= 0) return inner > 0 ? ShapeReach::Within : ShapeReach::Between;
  // The lower bound already excludes Within, and Between is returned without the exact distance.
  // It can thus cover points past outer: for a unit square from (0, 0), inner 0.5 and outer 1, the
  // point (1.8, 1.8) has separations of 0.8 but lies 1.13 away.
  if (largest >= inner) return ShapeReach::Between;
  // Outside, with the point in front of that edge's segment: the edge holds the nearest point.
  b2Vec2 from = polygon.m_vertices[largestEdge];
  b2Vec2 to = polygon.m_vertices[largestEdge + 1 < polygon.m_count ? largestEdge + 1 : 0];
  float along = b2Dot(local - from, to - from);
  // In front of the segment the separation is the true distance, and it is known to be below inner
  // here.
  if (along >= 0 && along <= b2Dot(to - from, to - from)) return ShapeReach::Within;
  // Past a corner the separation is too small to trust: for the same square, (1.4, 1.4) has
  // separation 0.4 but distance 0.57, so with inner 0.5 it is not Within.
  return Classify(PolygonCoreDistance(local, polygon), inner, outer);
}

float CoreDistance(b2Vec2 local, const b2Shape& shape, int childIndex) {
  switch (shape.GetType()) {
    case b2Shape::e_circle: return b2Distance(local, static_cast<const b2CircleShape&>(shape).m_p);
    case b2Shape::e_polygon: return PolygonCoreDistance(local, static_cast<const b2PolygonShape&>(shape));
    case b2Shape::e_edge: {
      const auto& edge = static_cast<const b2EdgeShape&>(shape);
      return SegmentDistance(local, edge.m_vertex1, edge.m_vertex2);
    }
    case b2Shape::e_chain: {
      // A chain stores just its vertices, so the child's segment is built in a temporary edge on
      // the stack.
      b2EdgeShape edge;
      static_cast<const b2ChainShape&>(shape).GetChildEdge(&edge, childIndex);
      return SegmentDistance(local, edge.m_vertex1, edge.m_vertex2);
    }
    default: return 0;
  }
}

// Takes the stored sine and cosine instead of an angle, which needs no trigonometry and gives back
// exactly the rotation that was collected.
b2Transform TransformOf(Vec2 position, float sine, float cosine) {
  b2Transform transform;
  transform.p = {position.x, position.y};
  transform.q.s = sine;
  transform.q.c = cosine;
  return transform;
}

}  // namespace

QueryBox QueryBox::Make(Vec2 center, Vec2 size, float angleDegrees) {
  QueryBox box;
  b2PolygonShape polygon;
  // A box that MakeBox refuses is returned without valid_ being set, and Overlaps then answers
  // false for it.
  if (!overlap::MakeBox(center, size, angleDegrees, polygon)) return box;
  box.valid_ = true;
  b2Transform identity;
  // MakeBox has already put centre and angle into the vertices, so no further transform applies.
  identity.SetIdentity();
  b2AABB aabb;
  polygon.ComputeAABB(&aabb, identity, 0);
  box.aabb_ = FromB2Box(aabb);
  for (int index = 0; index < 4; ++index) box.vertices_[index] = FromB2(polygon.m_vertices[index]);
  return box;
}

bool NearShape::Overlaps(const QueryBox& box) const {
  // Repeats the test the tree query would make against the shape's box in the tree. A shape
  // collected for a large area is thus dropped here when a query with this box alone would not
  // have reached it.
  if (!box.valid_ || !AabbsOverlap(box.aabb_, broadAabb_)) return false;
  // The box's corners as MakeBox made them, without skin: what b2DistanceProxy::Set takes from
  // the polygon.
  b2Vec2 corners[4];
  for (int index = 0; index < 4; ++index) corners[index] = ToB2(box.vertices_[index]);
  b2DistanceProxy proxy;
  // Points at the local array, so the proxy must not be kept beyond this call.
  proxy.m_vertices = corners;
  proxy.m_count = 4;
  proxy.m_radius = 0;
  b2Transform identity;
  identity.SetIdentity();
  return overlap::CoresTouch(proxy, 0, identity, *shape_, childIndex_, TransformOf(position_, sin_, cos_));
}

ShapeReach NearShape::ClassifyCore(Vec2 point, float inner, float outer) const {
  // Brings the point into the shape's frame instead of moving the shape's vertices to the world; a
  // rotation and shift leave distances unchanged.
  b2Vec2 local = b2MulT(TransformOf(position_, sin_, cos_), ToB2(point));
  switch (shape_->GetType()) {
    case b2Shape::e_circle:
      return Classify(b2Distance(local, static_cast<const b2CircleShape&>(*shape_).m_p), inner, outer);
    case b2Shape::e_polygon: return ClassifyPolygon(local, static_cast<const b2PolygonShape&>(*shape_), inner, outer);
    case b2Shape::e_edge:
    case b2Shape::e_chain: return Classify(CoreDistance(local, *shape_, childIndex_), inner, outer);
    default: return ShapeReach::Between;
  }
}

float NearShape::DistanceToCore(Vec2 point) const {
  return CoreDistance(b2MulT(TransformOf(position_, sin_, cos_), ToB2(point)), *shape_, childIndex_);
}

// Takes a snapshot of the pose but keeps a pointer to the shape. The result goes stale when the
// body moves and must not be used after the fixture is destroyed.
NearShape PhysicsWorld::MakeNearShape(const b2Shape& shape, int childIndex, const b2Transform& transform,
                                      const b2AABB& broadAabb) {
  NearShape near;
  near.shape_ = &shape;
  near.childIndex_ = childIndex;
  near.position_ = FromB2(transform.p);
  near.sin_ = transform.q.s;
  near.cos_ = transform.q.c;
  near.broadAabb_ = FromB2Box(broadAabb);
  near.geometricRadius_ = overlap::GeometricRadius(shape);
  near.outline_ = MakeOutline(shape, transform);
  return near;
}

void PhysicsWorld::CollectShapes(const Aabb& area, int layerMask, std::vector<NearShape>& out) const {
  // Walks the broad phase itself (rather than b2World::QueryAABB) to learn each proxy's box in
  // the tree and its child index.
  struct Collector {
    const b2BroadPhase& broadPhase;
    int layerMask;
    std::vector<NearShape>& out;
    bool QueryCallback(int32 proxyId) {
      auto* proxy = static_cast<b2FixtureProxy*>(broadPhase.GetUserData(proxyId));
      b2Fixture* fixture = proxy->fixture;
      auto* collider = reinterpret_cast<const Collider2D*>(fixture->GetUserData().pointer);
      // Returning true keeps the tree query going; false would end it at the first rejected shape.
      if (!overlap::Accepts(collider, layerMask)) return true;
      // The tree's boxes are larger than the shapes, so a collected shape may not touch the area
      // itself. A chain can add several entries, one for each child segment whose box is met.
      out.push_back(MakeNearShape(*fixture->GetShape(), proxy->childIndex, fixture->GetBody()->GetTransform(),
                                  broadPhase.GetFatAABB(proxyId)));
      return true;
    }
  };
  const b2BroadPhase& broadPhase = box2d_->GetContactManager().m_broadPhase;
  // The collector holds references and adds to out directly, so entries from earlier calls stay in
  // front.
  Collector collector{broadPhase, layerMask, out};
  broadPhase.Query(&collector, ToB2Box(area));
}

}  // namespace bq

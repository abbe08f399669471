#pragma once
// The box query of PhysicsWorld::OverlapBox in two halves, for searches that test many boxes
// against the same few shapes (the computer's placement search): collect the shapes whose
// broad-phase boxes meet an area once (PhysicsWorld::CollectShapes), then decide each box against
// only those (NearShape::Overlaps). The halves decide exactly as OverlapBox does: same layer
// mask, same box, same treatment of touching edges.
//
// A NearShape also answers cheaper questions about where its core lies (ClassifyCore) and carries
// a world-space copy of its core (outline) for quick tests of one's own. Collected shapes are
// valid until the next physics step or until a collider changes.
#include "engine/Math.h"

class b2Shape;

namespace bq {

// An axis-aligned box in world units.
struct Aabb {
  Vec2 lower;
  Vec2 upper;
};

// Whether two boxes overlap or touch (the broad phase's own test).
inline bool AabbsOverlap(const Aabb& a, const Aabb& b) {
  if (b.lower.x - a.upper.x > 0 || b.lower.y - a.upper.y > 0) return false;
  if (a.lower.x - b.upper.x > 0 || a.lower.y - b.upper.y > 0) return false;
  return true;
}

// The box of one query, built as OverlapBox builds it.
class QueryBox {
 public:
  QueryBox() = default;
  static QueryBox Make(Vec2 center, Vec2 size, float angleDegrees);

  // A box with no area (or not finite) finds nothing, as OverlapBox's does.
  bool valid() const { return valid_; }
  // What OverlapBox looks up in the broad phase.
  const Aabb& aabb() const { return aabb_; }

 private:
  friend class NearShape;
  bool valid_ = false;
  Aabb aabb_;
  Vec2 vertices_[4];  // world space, counter-clockwise
};

// A shape's core in world space: a circle's centre, or a convex polygon's corners (counter-
// clockwise) and edge normals. Other kinds carry nothing.
struct ShapeOutline {
  enum class Kind { Circle, Polygon, Other } kind = Kind::Other;
  Vec2 center;       // circle
  int count = 0;     // polygon
  Vec2 vertices[8];  // polygon
  Vec2 normals[8];   // polygon
};

enum class ShapeReach { Within, Between, Beyond };

// One collider shape (one child of it) as OverlapBox sees it.
class NearShape {
 public:
  // The shape's box in the broad-phase tree, which OverlapBox tests first.
  const Aabb& broadAabb() const { return broadAabb_; }
  // The part of the shape's radius that counts as its surface (a circle's radius, a polygon's
  // rounding); distances to the core below are without it.
  float geometricRadius() const { return geometricRadius_; }
  const ShapeOutline& outline() const { return outline_; }

  // OverlapBox's exact test of this shape, including its broad-phase check.
  bool Overlaps(const QueryBox& box) const;
  // Where the core lies from `point`: Within when its distance is below `inner`, Beyond when
  // above `outer`, else Between (also for shape kinds it does not know: never ruled in or out).
  // Exact up to float rounding; callers ask with margins far above that.
  ShapeReach ClassifyCore(Vec2 point, float inner, float outer) const;
  // The exact distance from `point` to the core (0 inside).
  float DistanceToCore(Vec2 point) const;

 private:
  friend class PhysicsWorld;
  const b2Shape* shape_ = nullptr;
  int childIndex_ = 0;
  Vec2 position_;  // the body's transform
  float sin_ = 0;
  float cos_ = 1;
  Aabb broadAabb_;
  float geometricRadius_ = 0;
  ShapeOutline outline_;
};

}  // namespace bq

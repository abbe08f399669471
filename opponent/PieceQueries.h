#pragma once
// The physics queries the computer opponent makes, in one place: the world queries of the glide
// and of the reference search, and the two halves of the box query that the fast search uses
// (collect the shapes near a point once, then test boxes against only those). The halves give
// exactly what AnyColliderInBox gives: same layer mask, same box, same treatment of touching
// edges.
#include <vector>

#include <box2d/b2_collision.h>
#include <box2d/b2_math.h>
#include <box2d/b2_polygon_shape.h>

#include "engine/Math.h"

class b2Shape;

namespace bq {

class World;

// Does any collider on `layerMask` overlap the box centred at `center`, of `size`, turned by
// `angleDegrees`?
bool AnyColliderInBox(World& world, Vec2 center, Vec2 size, float angleDegrees, int layerMask);

// The glide's nearness probe: a circle cast from `origin`, of `radius`, straight down over a
// distance of 0, on `layerMask`. Hits whatever overlaps the circle there.
bool AnyColliderNear(World& world, Vec2 origin, float radius, int layerMask);

// One collider shape (one child of it) as the world's box query sees it.
struct NearShape {
  const b2Shape* shape = nullptr;
  int childIndex = 0;
  b2Transform transform;
  b2AABB broadAabb;         // the shape's box in the broad-phase tree, which the world query tests first
  float geometricRadius = 0;  // the part of the shape's radius that counts as its surface
};

// The box of one query, built as the world query builds it.
struct QueryBox {
  bool valid = false;  // a box with no area (or not finite) finds nothing, as the world query's does
  b2PolygonShape polygon;
  b2AABB aabb;  // what the world query looks up in the broad phase
};

QueryBox MakeQueryBox(Vec2 center, Vec2 size, float angleDegrees);

// Appends every shape on `layerMask` whose broad-phase box overlaps `area`, filtered as the
// world's box query filters them.
void CollectNearShapes(World& world, const b2AABB& area, int layerMask, std::vector<NearShape>& out);

// The exact test the world's box query applies to one shape it found in the broad phase,
// including that broad-phase check, so it may be applied to any collected shape.
bool Overlaps(const QueryBox& box, const NearShape& shape);

}  // namespace bq

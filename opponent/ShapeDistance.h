#pragma once
// A cheap bound used by the fast placement search to settle a candidate without the exact box
// test: the distance from a point to the core of a Box2D shape (a circle's centre, a polygon's
// outline or inside, an edge's segment), radii left out; 0 when the point lies inside. Exact up to
// float rounding; the search uses it only with safety margins far above that.
#include <box2d/b2_math.h>

class b2Shape;

namespace bq {

// Distance from `point` (world) to the core of `shape` child `childIndex` placed by `transform`.
// Shapes of an unknown type give 0 (so they are never ruled out by distance).
float DistanceToShapeCore(b2Vec2 point, const b2Shape& shape, int childIndex, const b2Transform& transform);

}  // namespace bq

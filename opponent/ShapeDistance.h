#pragma once
// Cheap bounds used by the fast placement search to settle a candidate without the exact box
// test: the distance from a point to a Box2D shape, skin radius included (0 when the point lies
// inside). Exact up to float rounding; the search uses it only with safety margins far above it.
#include <box2d/b2_math.h>

class b2Shape;

namespace bq {

// Distance from `point` (world) to `shape` child `childIndex` placed by `transform`, counting the
// shape's skin radius as part of it. Shapes of an unknown type give 0 (so they are never ruled
// out by distance).
float DistanceToShape(b2Vec2 point, const b2Shape& shape, int childIndex, const b2Transform& transform);

}  // namespace bq

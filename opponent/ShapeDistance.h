#pragma once
// A cheap look at where a Box2D shape lies from a point, used by the fast placement search to
// settle a candidate without the exact box test: is the shape's core (a circle's centre, a
// polygon's outline and inside, an edge's segment; radii left out) certainly nearer than `inner`,
// certainly farther than `outer`, or somewhere between? Exact up to float rounding; the search
// asks with safety margins far above that.
#include <box2d/b2_math.h>

class b2Shape;

namespace bq {

enum class ShapeReach { Within, Between, Beyond };

// Where the core of `shape` child `childIndex`, placed by `transform`, lies from `point` (world):
// Within when its distance is below `inner`, Beyond when above `outer`, else Between. Between is
// also the answer for shape types it does not know (never ruled in or out).
ShapeReach ClassifyShapeCore(b2Vec2 point, const b2Shape& shape, int childIndex, const b2Transform& transform,
                             float inner, float outer);

// The exact distance from `point` to the shape's core (0 inside); for tests and diagnostics.
float DistanceToShapeCore(b2Vec2 point, const b2Shape& shape, int childIndex, const b2Transform& transform);

}  // namespace bq

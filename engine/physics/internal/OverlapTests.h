#pragma once
// The overlap rule of the physics queries, shared by PhysicsWorld::OverlapBox and its two-halves
// form in ShapeQueries.cpp, so that both decide every box alike. A shape counts as found when the
// distance between the two shapes' cores is within the found shape's geometric radius plus
// TOLERANCE: touching counts, a gap does not, and Box2D's polygon skin is left out.
#include "engine/physics/internal/InternalOnly.h"

#include <box2d/b2_collision.h>
#include <box2d/b2_distance.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_shape.h>

#include "engine/Math.h"

namespace bq {

class Collider2D;

namespace overlap {

constexpr float TOLERANCE = 10.0f * b2_epsilon;

// A live collider whose object's layer is on the mask.
bool Accepts(const Collider2D* collider, int layerMask);
// The part of a shape's radius that is its geometry: a circle's radius, a rounded box's rounding.
float GeometricRadius(const b2Shape& shape);
// The query box as a polygon in world coordinates, without skin; false for an empty or
// non-finite size.
bool MakeBox(Vec2 center, Vec2 size, float angleDegrees, b2PolygonShape& box);
// The exact test: the query shape (at `queryTransform`, with `queryRadius` of its own) against
// child `child` of `shape` at `transform`.
bool CoresTouch(const b2Shape& query, float queryRadius, const b2Transform& queryTransform, const b2Shape& shape,
                int child, const b2Transform& transform);
// The same with the query given as its distance proxy (for a query shape kept as plain corners).
bool CoresTouch(const b2DistanceProxy& query, float queryRadius, const b2Transform& queryTransform,
                const b2Shape& shape, int child, const b2Transform& transform);

}  // namespace overlap
}  // namespace bq

#pragma once
// The overlap rule of the physics queries, for code that must decide exactly as
// PhysicsWorld::OverlapBox does without calling it per candidate (the computer's placement
// search). A shape counts as found when the distance between the two shapes' cores is within
// the found shape's geometric radius plus TOLERANCE: touching counts, a gap does not, and Box2D's
// polygon skin is left out.
#include <box2d/b2_collision.h>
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

}  // namespace overlap
}  // namespace bq

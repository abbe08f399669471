#pragma once
// Conversions between the engine's value types and Box2D's (private to the physics module).
#include "engine/physics/internal/InternalOnly.h"

#include <box2d/box2d.h>

#include "engine/Math.h"

namespace bq {

inline b2Vec2 ToB2(Vec2 v) { return {v.x, v.y}; }
inline Vec2 FromB2(const b2Vec2& v) { return {v.x, v.y}; }

// A transform's rotation (degrees) as a body angle. Degrees written from a body convert back to
// a slightly different radian value, so a transform that still shows the body's own angle keeps
// the body's exact angle: an unchanged rotation is no move (and wakes nothing).
inline float AngleFromDegrees(float degrees, float bodyAngle) {
  return degrees == bodyAngle * RAD_TO_DEG ? bodyAngle : degrees * DEG_TO_RAD;
}

}  // namespace bq

#pragma once
// Conversions between the engine's value types and Box2D's (private to the physics module).
#include <box2d/box2d.h>

#include "engine/Math.h"

namespace bq {

inline b2Vec2 ToB2(Vec2 v) { return {v.x, v.y}; }
inline Vec2 FromB2(const b2Vec2& v) { return {v.x, v.y}; }

}  // namespace bq

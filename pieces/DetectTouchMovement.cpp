/*
 * Turns two touches into a turn angle: Calculate rebuilds the previous finger positions from the
 * touch deltas, takes the line's Angle for both moments and scales their SignedDifference.
 */
#include "pieces/DetectTouchMovement.h"

#include <algorithm>
#include <cmath>

#include "engine/graphics/Input.h"

namespace bq {
namespace {

// t wrapped into [0, length]: t minus whole multiples of length.
float Repeat(float t, float length) { return std::clamp(t - std::floor(t / length) * length, 0.0f, length); }

}  // namespace

DetectTouchMovement::Twist DetectTouchMovement::Calculate(const std::vector<Touch>& touches) {
  if (touches.size() != 2) return {};
  const Touch& first = touches[0];
  const Touch& second = touches[1];
  if (first.phase != TouchPhase::Moved && second.phase != TouchPhase::Moved) return {};

  float now = Angle(first.position, second.position);
  float previous = Angle(first.position - first.deltaPosition, second.position - second.deltaPosition);
  float twist = SignedDifference(previous, now);
  if (twist == 0) return {};
  return {twist * PINCH_TURN_RATIO, now};
}

float DetectTouchMovement::Angle(Vec2 from, Vec2 to) {
  Vec2 line = to - from;
  // The reference direction (1, 0) has length 1, so the product of the lengths is |line|.
  float length = std::sqrt(line.SqrMagnitude());
  if (length < MIN_LENGTH_FOR_ANGLE) return 0;
  float cosine = std::clamp(line.x / length, -1.0f, 1.0f);
  float degrees = std::acos(cosine) * RAD_TO_DEG;
  // acos covers only 0 to 180, so a line pointing down is mirrored: (0, -1) gives 360 - 90 = 270.
  return line.y < 0 ? 360.0f - degrees : degrees;
}

float DetectTouchMovement::SignedDifference(float previous, float current) {
  // From 350 to 10 the raw -340 wraps to 20; from 10 to 350 the raw 340 becomes -20.
  float difference = Repeat(current - previous, 360.0f);
  return difference > 180.0f ? difference - 360.0f : difference;
}

}  // namespace bq

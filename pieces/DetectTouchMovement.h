#pragma once
// DetectTouchMovement: the two-finger twist of the current frame. Calculate() looks at the
// frame's touch list; when exactly two fingers are down and at least one of them moved, it
// compares the angle of the line between the fingers now with its angle one frame earlier. It
// keeps nothing: the same touches give every piece the same gesture.
#include <vector>

#include "engine/Math.h"

namespace bq {

struct Touch;

class DetectTouchMovement {
 public:
  // A finger twist of t degrees turns the piece by t * PINCH_TURN_RATIO degrees.
  static constexpr float PINCH_TURN_RATIO = PI / 2.0f;
  // Below this length the finger line has no direction (angle 0).
  static constexpr float MIN_LENGTH_FOR_ANGLE = 1e-15f;

  struct Twist {
    // Degrees, counter-clockwise: the piece's turn for this frame's twist; 0 without a twist.
    float turnAngleDelta = 0;
    // Degrees, 0 up to 360 counter-clockwise from the screen's x axis: the line from the first
    // to the second finger now; 0 without a twist.
    float turnAngle = 0;
  };

  // The twist of the touches of this frame.
  static Twist Calculate(const std::vector<Touch>& touches);

  // Angle of the line from `from` to `to`, 0 up to 360 degrees counter-clockwise from (1, 0).
  static float Angle(Vec2 from, Vec2 to);
  // The signed smallest turn from `previous` to `current` (degrees), in (-180, 180].
  static float SignedDifference(float previous, float current);
};

}  // namespace bq

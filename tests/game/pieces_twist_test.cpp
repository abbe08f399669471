// The two-finger twist: the angle of the finger line, its signed change between frames, and the
// piece's turn (the twist times pi/2).
#include <gtest/gtest.h>

#include <vector>

#include "engine/graphics/Input.h"
#include "pieces/DetectTouchMovement.h"

namespace bq {
namespace {

constexpr float EPS = 1e-3f;

struct AngleCase {
  const char* label;
  Vec2 from;
  Vec2 to;
  float degrees;
};

TEST(DetectTouchMovementAngle, RunsCounterClockwiseFromTheXAxis) {
  const AngleCase cases[] = {
      {"right", {0, 0}, {1, 0}, 0},
      {"up", {0, 0}, {0, 1}, 90},
      {"left", {0, 0}, {-1, 0}, 180},
      {"down", {0, 0}, {0, -1}, 270},
      {"upper left", {10, 10}, {5, 15}, 135},
      {"lower right", {10, 10}, {15, 5}, 315},
      {"just below the axis", {0, 0}, {100, -1}, 360.0f - 0.572939f},
      {"same point", {3, 4}, {3, 4}, 0},
  };
  for (const AngleCase& entry : cases) {
    EXPECT_NEAR(DetectTouchMovement::Angle(entry.from, entry.to), entry.degrees, EPS) << entry.label;
  }
}

struct DifferenceCase {
  float previous;
  float current;
  float expected;
};

TEST(DetectTouchMovementDifference, IsTheSignedSmallestTurn) {
  const DifferenceCase cases[] = {
      {0, 10, 10},   {10, 0, -10},  {350, 10, 20},  {10, 350, -20}, {359.5f, 0.5f, 1}, {0.5f, 359.5f, -1},
      {0, 180, 180}, {180, 0, 180}, {90, 270, 180}, {0, 181, -179}, {270, 90, 180},    {45, 45, 0},
  };
  for (const DifferenceCase& entry : cases) {
    float result = DetectTouchMovement::SignedDifference(entry.previous, entry.current);
    EXPECT_NEAR(result, entry.expected, EPS) << entry.previous << " -> " << entry.current;
    EXPECT_GT(result, -180.0f);
    EXPECT_LE(result, 180.0f);
  }
}

// Two touches: finger 0 at `pivot` (not moving), finger 1 turned from `fromDegrees` to
// `toDegrees` about it at 100 pixels.
std::vector<Touch> Twist(Vec2 pivot, float fromDegrees, float toDegrees, TouchPhase movingPhase = TouchPhase::Moved) {
  Vec2 before = Input::TwistFingerPosition(pivot, fromDegrees);
  Vec2 after = Input::TwistFingerPosition(pivot, toDegrees);
  return {
      {0, TouchPhase::Stationary, pivot, {0, 0}},
      {1, movingPhase, after, after - before},
  };
}

struct TwistCase {
  const char* label;
  float fromDegrees;
  float toDegrees;
  float turnAngle;
  float turnAngleDelta;
};

TEST(DetectTouchMovementCalculate, TurnsByTheTwistTimesHalfPi) {
  const float ratio = 3.14159265f / 2;
  const TwistCase cases[] = {
      {"ten degrees counter-clockwise", 0, 10, 10, 10 * ratio},
      {"ten degrees clockwise", 40, 30, 30, -10 * ratio},
      {"across 360", 355, 5, 5, 10 * ratio},
      {"back across 0", 5, 355, 355, -10 * ratio},
  };
  for (const TwistCase& entry : cases) {
    DetectTouchMovement::Twist twist =
        DetectTouchMovement::Calculate(Twist({270, 480}, entry.fromDegrees, entry.toDegrees));
    EXPECT_NEAR(twist.turnAngle, entry.turnAngle, 0.01f) << entry.label;
    EXPECT_NEAR(twist.turnAngleDelta, entry.turnAngleDelta, 0.01f) << entry.label;
  }
  // The documented example: a 10 degree twist is a 15.7 degree turn.
  EXPECT_NEAR(DetectTouchMovement::Calculate(Twist({100, 100}, 0, 10)).turnAngleDelta, 15.708f, 0.01f);
}

TEST(DetectTouchMovementCalculate, NoTwistGivesZeroEvenRightAfterATwist) {
  Vec2 pivot{270, 480};
  Vec2 finger1 = Input::TwistFingerPosition(pivot, 20);
  std::vector<Touch> cases[] = {
      {},
      {{0, TouchPhase::Moved, pivot, {5, 5}}},
      // Both fingers resting (their movement is ignored unless one of them is Moved).
      Twist(pivot, 0, 10, TouchPhase::Stationary),
      // Three fingers.
      {{0, TouchPhase::Moved, pivot, {1, 0}},
       {1, TouchPhase::Moved, finger1, {0, 3}},
       {2, TouchPhase::Began, {5, 5}, {}}},
      // Both fingers slid by the same amount: the line keeps its angle.
      {{0, TouchPhase::Moved, pivot, {7, -3}}, {1, TouchPhase::Moved, finger1, {7, -3}}},
  };
  for (std::size_t index = 0; index < std::size(cases); ++index) {
    ASSERT_NE(DetectTouchMovement::Calculate(Twist(pivot, 0, 10)).turnAngleDelta, 0.0f);
    DetectTouchMovement::Twist none = DetectTouchMovement::Calculate(cases[index]);
    EXPECT_EQ(none.turnAngleDelta, 0.0f) << "case " << index;
    EXPECT_EQ(none.turnAngle, 0.0f) << "case " << index;
  }
}

}  // namespace
}  // namespace bq

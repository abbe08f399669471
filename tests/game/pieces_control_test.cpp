// Piece control: touch tracking, the drag inside the playing area, the two-finger turn once per
// twist whatever the frame rate, the speed limit, and the hand-over of the drag between fingers.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "pieces/DetectTouchMovement.h"
#include "pieces_fixture.h"

namespace bq::test {
namespace {

constexpr float EPS = 1e-3f;

#define EXPECT_VEC2_NEAR(actual, expected, tolerance)       \
  do {                                                      \
    Vec2 actualValue = (actual);                            \
    Vec2 expectedValue = (expected);                        \
    EXPECT_NEAR(actualValue.x, expectedValue.x, tolerance); \
    EXPECT_NEAR(actualValue.y, expectedValue.y, tolerance); \
  } while (0)

class PieceControlTest : public PiecesTest {
 protected:
  // Takes the piece up with finger 0 at `grab` (after the piece's set-up frame).
  void TakeUp(Vec2 grab) {
    Frames(1);
    Finger(0, TouchPhase::Began, grab);
    Frames(1);
  }
  // A bounds object covering the whole screen, so nothing clamps.
  void WideBounds() { MakeBox("ProductBounds", {0, 0}, {6, 10}, true); }
};

TEST_F(PieceControlTest, TouchesMoveNothingWhileTouchControlIsOff) {
  GameObject& piece = MakePiece();
  Product& product = ProductOf(piece);
  WideBounds();
  Frames(1);
  Finger(0, TouchPhase::Began, {0, 2});
  Frames(1);
  Finger(0, TouchPhase::Moved, {1, 0});
  Frames(3);
  EXPECT_VEC2_NEAR(PositionOf(piece), Vec2(0, 2), EPS);
  EXPECT_TRUE(BodyOf(piece).isKinematic());
  EXPECT_FALSE(product.isTouching);
  EXPECT_EQ(product.followId, -1);
  EXPECT_FALSE(product.touching);

  // Switched on in the middle of a touch: only a finger that goes down takes the piece up.
  manager->SetTochControlActive(true);
  Finger(0, TouchPhase::Moved, {1, 1});
  Frames(2);
  EXPECT_VEC2_NEAR(PositionOf(piece), Vec2(0, 2), EPS);
  EXPECT_EQ(product.followId, -1);
  EXPECT_TRUE(BodyOf(piece).isKinematic());
}

TEST_F(PieceControlTest, TakingUpMakesTheBodyDynamicAndKeepsTheGrabOffset) {
  GameObject& piece = MakePiece();
  Product& product = ProductOf(piece);
  WideBounds();
  manager->SetTochControlActive(true);
  TakeUp({0.2f, 2.1f});
  EXPECT_TRUE(product.isTouching);
  EXPECT_TRUE(product.touching);
  EXPECT_EQ(product.followId, 0);
  EXPECT_FALSE(BodyOf(piece).isKinematic());
  EXPECT_VEC2_NEAR(product.delta.xy(), Vec2(-0.2f, -0.1f), EPS);

  // The frame's touch tracking runs after its physics step: the step of the next frame drags.
  Finger(0, TouchPhase::Moved, {1.2f, 0.6f});
  Frames(1);
  EXPECT_VEC2_NEAR(PositionOf(piece), Vec2(0, 2), EPS);
  Frames(1);
  EXPECT_VEC2_NEAR(PositionOf(piece), Vec2(1.0f, 0.5f), EPS);
  // The piece stays under the finger from step to step, gravity or not.
  Frames(5);
  EXPECT_VEC2_NEAR(PositionOf(piece), Vec2(1.0f, 0.5f), EPS);
}

struct BoundsCase {
  const char* label;
  bool withBounds;
  Vec2 boundsPosition;  // the bounds object
  Vec2 boundsOffset;    // its box collider's offset
  Vec2 boundsSize;
  bool withBackground;
  Vec2 backgroundPosition;
  Vec2 backgroundSize;
  Vec2 pieceSize;
  Vec2 finger;          // where the finger is dragged (world)
  Vec2 expected;        // the piece's position afterwards
  const char* logLine;  // the drag's diagnostic line: the clamped finger point
};

void PrintTo(const BoundsCase& entry, std::ostream* out) { *out << entry.label; }

class PieceDragBoundsTest : public PieceControlTest, public ::testing::WithParamInterface<BoundsCase> {};

TEST_P(PieceDragBoundsTest, ClampsTheDraggedPiece) {
  const BoundsCase& entry = GetParam();
  SCOPED_TRACE(entry.label);
  LogCapture log;
  if (entry.withBounds) {
    GameObject& bounds = MakeBox("ProductBounds", entry.boundsPosition, entry.boundsSize, true);
    bounds.GetComponent<BoxCollider2D>()->SetOffset(entry.boundsOffset);
  }
  if (entry.withBackground) {
    MakeBackground(entry.backgroundSize)
        .transform()
        .SetPosition({entry.backgroundPosition.x, entry.backgroundPosition.y, 0});
  }
  PieceOptions options;
  options.position = {0, 2};
  options.size = entry.pieceSize;
  GameObject& piece = MakePiece(options);
  manager->SetTochControlActive(true);
  // Grabbed 0.2 right of and 0.1 above its centre: the grab offset is (-0.2, -0.1).
  TakeUp({0.2f, 2.1f});
  Finger(0, TouchPhase::Moved, entry.finger);
  // The step after the move drags; Box2D moves a body at most 2 units per step, so far targets
  // take a few more.
  Frames(4);
  EXPECT_VEC2_NEAR(PositionOf(piece), entry.expected, EPS);
  ASSERT_FALSE(log.lines.empty());
  EXPECT_EQ(log.lines.back(), entry.logLine) << entry.label;

  if (entry.withBounds && entry.pieceSize.x <= entry.boundsSize.x) {
    // The sprite's box lies inside the bounds box.
    Bounds sprite = piece.GetComponent<SpriteRenderer>()->bounds();
    Vec2 center = entry.boundsPosition + entry.boundsOffset;
    EXPECT_LE(sprite.Max().x, center.x + entry.boundsSize.x / 2 + EPS) << entry.label;
    EXPECT_LE(sprite.Max().y, center.y + entry.boundsSize.y / 2 + EPS) << entry.label;
    EXPECT_GE(sprite.Min().x, center.x - entry.boundsSize.x / 2 - EPS) << entry.label;
    EXPECT_GE(sprite.Min().y, center.y - entry.boundsSize.y / 2 - EPS) << entry.label;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, PieceDragBoundsTest,
    ::testing::Values(
        // Bounds box centred at (0, 1) (object at (0, 0.5), collider offset (0, 0.5)), 3 x 5.
        BoundsCase{"inside the bounds box",
                   true,
                   {0, 0.5f},
                   {0, 0.5f},
                   {3, 5},
                   false,
                   {},
                   {},
                   {1, 1},
                   {0.7f, 1.6f},
                   {0.5f, 1.5f},
                   "(0.70, 1.60, -10.00)"},
        BoundsCase{"beyond the top right corner",
                   true,
                   {0, 0.5f},
                   {0, 0.5f},
                   {3, 5},
                   false,
                   {},
                   {},
                   {1, 1},
                   {2.7f, 4.9f},
                   {1.0f, 3.0f},
                   "(1.20, 3.10, -10.00)"},
        BoundsCase{"beyond the bottom left corner",
                   true,
                   {0, 0.5f},
                   {0, 0.5f},
                   {3, 5},
                   false,
                   {},
                   {},
                   {1, 1},
                   {-2.7f, -4.9f},
                   {-1.0f, -1.0f},
                   "(-0.80, -0.90, -10.00)"},
        BoundsCase{"bounds box wins over the background",
                   true,
                   {0, 0.5f},
                   {0, 0.5f},
                   {3, 5},
                   true,
                   {0, 0},
                   {5, 9},
                   {1, 1},
                   {2.7f, 4.9f},
                   {1.0f, 3.0f},
                   "(1.20, 3.10, -10.00)"},
        // The background alone: its half-extents around the world origin, wherever it stands,
        // without the piece's size or the grab offset.
        BoundsCase{"background only, top right",
                   false,
                   {},
                   {},
                   {},
                   true,
                   {1, 1},
                   {3, 4},
                   {1, 1},
                   {2.7f, 4.9f},
                   {1.3f, 1.9f},
                   "(1.50, 2.00, -10.00)"},
        BoundsCase{"background only, bottom left",
                   false,
                   {},
                   {},
                   {},
                   true,
                   {1, 1},
                   {3, 4},
                   {1, 1},
                   {-2.7f, -4.9f},
                   {-1.7f, -2.1f},
                   "(-1.50, -2.00, -10.00)"},
        // A bounds box smaller than the piece: the bounds cross (lower 0.45, 2.35 above upper
        // -0.05, 1.85). A point below the lower bound gets the lower bound, not the upper one;
        // any other point gets the upper bound.
        BoundsCase{"crossed bounds, finger right",
                   true,
                   {0, 2},
                   {0, 0},
                   {0.5f, 0.5f},
                   false,
                   {},
                   {},
                   {1, 1},
                   {2.0f, 3.0f},
                   {-0.25f, 1.75f},
                   "(-0.05, 1.85, -10.00)"},
        BoundsCase{"crossed bounds, finger between them",
                   true,
                   {0, 2},
                   {0, 0},
                   {0.5f, 0.5f},
                   false,
                   {},
                   {},
                   {1, 1},
                   {0.2f, 2.0f},
                   {0.25f, 2.25f},
                   "(0.45, 2.35, -10.00)"},
        BoundsCase{"crossed bounds, finger left",
                   true,
                   {0, 2},
                   {0, 0},
                   {0.5f, 0.5f},
                   false,
                   {},
                   {},
                   {1, 1},
                   {-2.0f, -3.0f},
                   {0.25f, 2.25f},
                   "(0.45, 2.35, -10.00)"},
        // Neither object: every bounds value is 0 and the same rule pins the piece at +sprite half.
        BoundsCase{"no bounds objects",
                   false,
                   {},
                   {},
                   {},
                   false,
                   {},
                   {},
                   {1, 1},
                   {-1.0f, 0.0f},
                   {0.5f, 0.5f},
                   "(0.70, 0.60, -10.00)"}),
    [](const ::testing::TestParamInfo<BoundsCase>& info) {
      std::string name = info.param.label;
      for (char& character : name) {
        if (!std::isalnum(static_cast<unsigned char>(character))) character = '_';
      }
      return name;
    });

TEST_F(PieceControlTest, DragBoundsAreMeasuredAtSetUpAndDoNotFollowLaterTurns) {
  MakeBox("ProductBounds", {0, 1}, {3, 5}, true);
  PieceOptions options;
  options.size = {2, 0.5f};
  GameObject& piece = MakePiece(options);
  manager->SetTochControlActive(true);
  TakeUp({0, 2});
  // Turned a quarter after set-up: the stored half-width (1) still bounds the drag.
  piece.transform().SetRotation(90);
  Finger(0, TouchPhase::Moved, {2.7f, 2});
  Frames(2);
  EXPECT_NEAR(PositionOf(piece).x, 0.5f, EPS);
  EXPECT_NEAR(ProductOf(piece).spriteBounds.x, 1.0f, EPS);
}

// The same finger twist turns the piece by the same angle at any frame rate: a browser drawing
// 15 frames a second runs three or four physics steps a frame, a 144 Hz screen mostly none.
struct TwistFrameCase {
  const char* label;
  float frameSeconds;
};

class PieceTwistFrameRateTest : public PieceControlTest, public ::testing::WithParamInterface<TwistFrameCase> {};

TEST_P(PieceTwistFrameRateTest, TurnsOnceForATwistWhateverTheFramesPhysicsSteps) {
  const float frame = GetParam().frameSeconds;
  WideBounds();
  GameObject& piece = MakePiece({.position = {0, 0}});
  manager->SetTochControlActive(true);
  Frames(1);
  Vec2 pivot = Screen({0, 0});
  FingerAtScreen(0, TouchPhase::Began, pivot);
  FingerAtScreen(1, TouchPhase::Began, Input::TwistFingerPosition(pivot, 0));
  Frames(1);
  ASSERT_EQ(ProductOf(piece).followId, 0);
  const float before = piece.transform().rotation();

  // A 10 degree twist, then the fingers rest: 10 * pi / 2 degrees in all, once the frames have
  // run their physics steps.
  FingerAtScreen(1, TouchPhase::Moved, Input::TwistFingerPosition(pivot, 10));
  Frames(5, frame);
  EXPECT_NEAR(piece.transform().rotation() - before, 15.708f, 0.01f);

  // From 10 to -10 degrees, across the x axis: 350 - 10 reduces to a clockwise 20 degrees.
  FingerAtScreen(1, TouchPhase::Moved, Input::TwistFingerPosition(pivot, -10));
  Frames(5, frame);
  EXPECT_NEAR(piece.transform().rotation() - before, 15.708f - 2 * 15.708f, 0.02f);
}

INSTANTIATE_TEST_SUITE_P(FrameLengths, PieceTwistFrameRateTest,
                         ::testing::Values(TwistFrameCase{"OneStepAFrame", STEP_FRAME},
                                           TwistFrameCase{"ThreeStepsAFrame", 3 * STEP_FRAME},
                                           TwistFrameCase{"TwoAndAHalfStepsAFrame", 2.5f * STEP_FRAME},
                                           TwistFrameCase{"AStepEveryThirdFrame", STEP_FRAME / 3}),
                         [](const ::testing::TestParamInfo<TwistFrameCase>& info) { return info.param.label; });

TEST_F(PieceControlTest, TwistTurnsAHangingPieceThatNoFingerTookUp) {
  GameObject& piece = MakePiece({.position = {0, 3}});
  manager->SetTochControlActive(false);
  Frames(1);
  // Fingers put down while control is off are not followed; the turn reads the gesture alone.
  Vec2 pivot{100, 100};
  FingerAtScreen(0, TouchPhase::Began, pivot);
  FingerAtScreen(1, TouchPhase::Began, Input::TwistFingerPosition(pivot, 0));
  Frames(1);
  manager->SetTochControlActive(true);
  FingerAtScreen(1, TouchPhase::Moved, Input::TwistFingerPosition(pivot, 10));
  Frames(1);
  EXPECT_NEAR(piece.transform().rotation(), 15.708f, 0.01f);
  EXPECT_VEC2_NEAR(PositionOf(piece), Vec2(0, 3), EPS);
  EXPECT_TRUE(BodyOf(piece).isKinematic());
}

struct SpeedCase {
  const char* label;
  bool touchControl;
  Vec2 velocity;
  Vec2 expected;
};

TEST_F(PieceControlTest, SpeedLimitReplacesTheHorizontalVelocityOnly) {
  const SpeedCase cases[] = {
      {"fast up-right", true, {3, 4}, {1.5f, 4}},  {"fast down-left", true, {-3, -4}, {-1.5f, -4}},
      {"straight down", true, {0, -10}, {0, -10}}, {"mostly sideways", true, {6, 0.5f}, {2.4914f, 0.5f}},
      {"below the limit", true, {1, 2}, {1, 2}},   {"touch control off", false, {3, 4}, {3, 4}},
  };
  for (const SpeedCase& entry : cases) {
    SCOPED_TRACE(entry.label);
    GameObject& piece = MakePiece({.kinematic = false, .gravityScale = 0});
    StepRecorder& recorder = RecordSteps(piece);
    manager->SetTochControlActive(entry.touchControl);
    Frames(1);
    BodyOf(piece).SetVelocity(entry.velocity);
    recorder.velocities.clear();
    Frames(1);
    ASSERT_EQ(recorder.velocities.size(), 1u);
    EXPECT_VEC2_NEAR(recorder.velocities[0], entry.expected, EPS);
    world.Destroy(piece);
    world.Destroy(recorder.gameObject());
    Frames(1);
  }
}

TEST_F(PieceControlTest, LiftingTheOnlyFingerReleasesThePiece) {
  WideBounds();
  GameObject& piece = MakePiece({.mass = 1});
  Product& product = ProductOf(piece);
  product.resignMass = 5;
  manager->SetTochControlActive(true);
  TakeUp({0, 2});
  Finger(0, TouchPhase::Moved, {0.5f, 1.5f});
  Frames(2);
  Finger(0, TouchPhase::Ended, {0.5f, 1.5f});
  Frames(1);
  EXPECT_TRUE(product.hasUntouched);
  EXPECT_FALSE(product.isTouching);
  EXPECT_FALSE(product.enabled());
  EXPECT_EQ(product.followId, -1);
  EXPECT_EQ(product.followPos, Vec2(0, 0));
  // Taken up by a finger, the body was dynamic already: it keeps the mass it was created with.
  EXPECT_FALSE(BodyOf(piece).isKinematic());
  EXPECT_NEAR(BodyOf(piece).mass(), 1.0f, EPS);
  EXPECT_FALSE(product.isRigidbodyValuesSettet);

  // Released: it falls, and a new finger does not take it up again.
  float heightAtRelease = PositionOf(piece).y;
  Finger(1, TouchPhase::Began, PositionOf(piece));
  Frames(10);
  EXPECT_LT(PositionOf(piece).y, heightAtRelease - 0.1f);
  EXPECT_EQ(product.followId, -1);
}

TEST_F(PieceControlTest, ASecondFingerIsNotFollowedAndTakesOverWhenFingerZeroLifts) {
  WideBounds();
  GameObject& piece = MakePiece();
  Product& product = ProductOf(piece);
  manager->SetTochControlActive(true);
  TakeUp({0, 2});
  Finger(1, TouchPhase::Began, {-1, 0});
  Finger(2, TouchPhase::Began, {1, 0});
  Frames(1);
  Finger(1, TouchPhase::Moved, {-1.5f, -0.5f});
  Frames(2);
  EXPECT_EQ(product.followId, 0);
  EXPECT_VEC2_NEAR(PositionOf(piece), Vec2(0, 2), EPS);

  // Finger 0 lifts: the last touch of the list (finger 2) takes over with a new grab offset.
  Finger(0, TouchPhase::Ended, {0, 2});
  Frames(1);
  EXPECT_EQ(product.followId, 2);
  EXPECT_FALSE(product.hasUntouched);
  EXPECT_TRUE(product.isTouching);
  EXPECT_VEC2_NEAR(product.delta.xy(), Vec2(-1, 2), EPS);
  Finger(2, TouchPhase::Moved, {1.2f, 0.3f});
  Frames(2);
  EXPECT_VEC2_NEAR(PositionOf(piece), Vec2(0.2f, 2.3f), EPS);
}

TEST_F(PieceControlTest, AnotherFollowedFingerHandsOverToTheFirstTouch) {
  WideBounds();
  GameObject& piece = MakePiece();
  Product& product = ProductOf(piece);
  Frames(1);
  // Finger 0 goes down while control is off, so the piece follows finger 1.
  Finger(0, TouchPhase::Began, {-1, 0});
  Frames(1);
  manager->SetTochControlActive(true);
  Finger(1, TouchPhase::Began, {0, 2});
  Frames(1);
  Finger(2, TouchPhase::Began, {1, 0});
  Frames(1);
  ASSERT_EQ(product.followId, 1);

  Finger(1, TouchPhase::Ended, {0, 2});
  Frames(1);
  EXPECT_EQ(product.followId, 0);
  EXPECT_VEC2_NEAR(product.delta.xy(), Vec2(1, 2), EPS);
  Finger(0, TouchPhase::Moved, {-0.8f, 0.4f});
  Frames(2);
  EXPECT_VEC2_NEAR(PositionOf(piece), Vec2(0.2f, 2.4f), EPS);
}

TEST_F(PieceControlTest, AFingerLiftedWithoutEndingStillReleasesThePiece) {
  WideBounds();
  GameObject& piece = MakePiece();
  Product& product = ProductOf(piece);
  manager->SetTochControlActive(true);
  TakeUp({0, 2});
  Finger(0, TouchPhase::Canceled, {0, 2});
  Frames(1);
  EXPECT_FALSE(product.hasUntouched);
  // The next frame has no finger; its physics step clears isTouching before the touch tracking
  // runs, and the piece must be let go all the same.
  Frames(1);
  EXPECT_TRUE(product.hasUntouched);
  EXPECT_FALSE(product.enabled());
  EXPECT_EQ(product.followId, -1);
}

}  // namespace
}  // namespace bq::test

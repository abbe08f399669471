// The touch list frame by frame from scripted touches: one phase per touch per frame, movement
// since the last frame, several fingers, and the pointer events derived from them.
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "engine/World.h"
#include "engine/graphics/Input.h"

namespace bq {
namespace {

// Feeds scripted touches to an Input system and checks the touch list and the pointer events it
// publishes. A test queues touches with InjectTouch, runs Frame so that the system takes them up,
// then reads the result through Finger, GetTouch or PointerEvents. The frame between the two is
// needed, since an injected touch does not show before it. World and Input are built anew for each
// test, so no finger carries over from one test to the next.
class TouchTest : public ::testing::Test {
 protected:
  TouchTest() : input(world.AddSystem(std::make_unique<Input>(world))) {}
  void Frame() { test::RunFrames(world, 1); }
  const Touch* Finger(int fingerId) const {
    for (const Touch& touch : input.touches()) {
      if (touch.fingerId == fingerId) return &touch;
    }
    return nullptr;
  }

  // Must stay declared before input: members are built in declaration order, and input's
  // initialiser already calls world.AddSystem.
  World world;
  Input& input;
};

// One row is one frame. The delta counts from the position in the row before, not from where the
// finger went down: (110, 190) to (150, 190) gives (40, 0).
struct Step {
  std::optional<std::pair<TouchPhase, Vec2>> inject;  // injected before the frame
  std::optional<TouchPhase> phase;                    // finger 3's phase in that frame; nullopt = gone
  Vec2 position;
  Vec2 delta;
};

TEST_F(TouchTest, OneFingerGoesThroughItsPhasesFrameByFrame) {
  using P = TouchPhase;
  // The rows share one Input, so each builds on those before it. The finger is still listed in the
  // frame it ends in, with its last movement (155 - 150, 195 - 190), and goes in the next. The
  // empty row comes twice to show that it stays gone.
  const Step steps[] = {
      {{{P::Began, {100, 200}}}, P::Began, {100, 200}, {0, 0}},
      {std::nullopt, P::Stationary, {100, 200}, {0, 0}},
      {{{P::Moved, {110, 190}}}, P::Moved, {110, 190}, {10, -10}},
      {{{P::Moved, {110, 190}}}, P::Stationary, {110, 190}, {0, 0}},  // "moved" to where it is
      {{{P::Moved, {150, 190}}}, P::Moved, {150, 190}, {40, 0}},
      {{{P::Ended, {155, 195}}}, P::Ended, {155, 195}, {5, 5}},
      {std::nullopt, std::nullopt, {}, {}},
      {std::nullopt, std::nullopt, {}, {}},
  };
  int frame = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << "frame " << frame++);
    if (step.inject) input.InjectTouch(3, step.inject->first, step.inject->second);
    Frame();
    const Touch* touch = Finger(3);
    if (!step.phase) {
      EXPECT_EQ(touch, nullptr);
      EXPECT_EQ(input.touchCount(), 0);
      continue;
    }
    // Has to be an ASSERT, since the lines below dereference the pointer.
    ASSERT_NE(touch, nullptr);
    EXPECT_EQ(input.touchCount(), 1);
    EXPECT_STREQ(TouchPhaseName(touch->phase), TouchPhaseName(*step.phase));
    EXPECT_EQ(touch->position, step.position);
    EXPECT_EQ(touch->deltaPosition, step.delta);
  }
}

TEST_F(TouchTest, InjectedTouchesWaitForTheNextFrame) {
  input.InjectTouch(0, TouchPhase::Began, {10, 10});
  EXPECT_EQ(input.touchCount(), 0);
  Frame();
  EXPECT_EQ(input.touchCount(), 1);
}

// Three events arrive in one frame, but a touch shows one phase per frame. The end is therefore
// held back a frame, and its delta runs from the shown (10, 10) to (14, 10). The move to (12, 10)
// gets no frame of its own.
TEST_F(TouchTest, TapWithinOneFrameIsBeganThenEnded) {
  input.InjectTouch(0, TouchPhase::Began, {10, 10});
  input.InjectTouch(0, TouchPhase::Moved, {12, 10});
  input.InjectTouch(0, TouchPhase::Ended, {14, 10});
  Frame();
  ASSERT_EQ(input.touchCount(), 1);
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(input.GetTouch(0).position, (Vec2{10, 10}));
  Frame();
  ASSERT_EQ(input.touchCount(), 1);
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(input.GetTouch(0).position, (Vec2{14, 10}));
  EXPECT_EQ(input.GetTouch(0).deltaPosition, (Vec2{4, 0}));
  Frame();
  EXPECT_EQ(input.touchCount(), 0);
}

TEST_F(TouchTest, LiftAndPressAgainInOneFrameGivesEndedThenANewTouch) {
  input.InjectTouch(0, TouchPhase::Began, {10, 10});
  Frame();
  input.InjectTouch(0, TouchPhase::Ended, {10, 10});
  input.InjectTouch(0, TouchPhase::Began, {300, 300});
  Frame();
  ASSERT_EQ(input.touchCount(), 1);
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
  Frame();
  ASSERT_EQ(input.touchCount(), 1);
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(input.GetTouch(0).position, (Vec2{300, 300}));
}

TEST_F(TouchTest, SeveralMovesInOneFrameAddUp) {
  input.InjectTouch(1, TouchPhase::Began, {0, 0});
  Frame();
  input.InjectTouch(1, TouchPhase::Moved, {5, 0});
  input.InjectTouch(1, TouchPhase::Moved, {9, 3});
  Frame();
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Moved);
  // Injected positions are absolute, so the delta is the last one less that of the previous frame,
  // (9, 3) - (0, 0), and not the sum of both moves.
  EXPECT_EQ(input.GetTouch(0).deltaPosition, (Vec2{9, 3}));
}

TEST_F(TouchTest, TwoFingersKeepTheOrderTheyWentDownIn) {
  input.InjectTouch(5, TouchPhase::Began, {10, 10});
  Frame();
  input.InjectTouch(2, TouchPhase::Began, {50, 50});
  input.InjectTouch(5, TouchPhase::Moved, {20, 10});
  Frame();
  ASSERT_EQ(input.touchCount(), 2);
  EXPECT_EQ(input.GetTouch(0).fingerId, 5);
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(input.GetTouch(1).fingerId, 2);
  EXPECT_EQ(input.GetTouch(1).phase, TouchPhase::Began);
  input.InjectTouch(5, TouchPhase::Canceled, {20, 10});
  Frame();
  ASSERT_EQ(input.touchCount(), 2);
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Canceled);
  EXPECT_EQ(input.GetTouch(1).phase, TouchPhase::Stationary);
  Frame();
  ASSERT_EQ(input.touchCount(), 1);
  // An index is no lasting name for a finger: once finger 5 is gone, finger 2 moves from index 1
  // to 0. Code that follows one finger has to go by fingerId.
  EXPECT_EQ(input.GetTouch(0).fingerId, 2);
}

TEST_F(TouchTest, MovesAndLiftsOfUnknownFingersAreIgnored) {
  input.InjectTouch(4, TouchPhase::Moved, {10, 10});
  input.InjectTouch(4, TouchPhase::Ended, {10, 10});
  Frame();
  EXPECT_EQ(input.touchCount(), 0);
  // A second frame shows that the ignored events were dropped and not kept for later.
  Frame();
  EXPECT_EQ(input.touchCount(), 0);
}

TEST_F(TouchTest, GetTouchOutOfRangeIsAnErrorNotACrash) {
  EXPECT_EQ(input.GetTouch(0).fingerId, -1);
  EXPECT_EQ(input.GetTouch(-1).fingerId, -1);
  Result<Touch> missing = input.TryGetTouch(0);
  EXPECT_FALSE(missing.Ok());
  EXPECT_EQ(missing.ErrorMessage(), "Index out of bounds.");
  input.InjectTouch(0, TouchPhase::Began, {1, 2});
  Frame();
  ASSERT_TRUE(input.TryGetTouch(0).Ok());
  EXPECT_EQ(input.TryGetTouch(0).Value().position, (Vec2{1, 2}));
}

TEST_F(TouchTest, PointerEventsFollowTheTouches) {
  auto types = [&] {
    std::vector<std::pair<int, PointerEventType>> list;
    for (const PointerEvent& event : input.PointerEvents()) list.emplace_back(event.pointerId, event.type);
    return list;
  };
  using T = PointerEventType;
  input.InjectTouch(0, TouchPhase::Began, {10, 20});
  Frame();
  EXPECT_EQ(types(), (std::vector<std::pair<int, T>>{{0, T::Down}}));
  EXPECT_EQ(input.PointerEvents()[0].position, (Vec2{10, 20}));
  Frame();
  EXPECT_TRUE(input.PointerEvents().empty());  // stationary: nothing new
  input.InjectTouch(0, TouchPhase::Moved, {15, 20});
  input.InjectTouch(1, TouchPhase::Began, {90, 90});
  Frame();
  EXPECT_EQ(types(), (std::vector<std::pair<int, T>>{{0, T::Move}, {1, T::Down}}));
  input.InjectTouch(0, TouchPhase::Ended, {15, 20});
  // Ended and Canceled both come out as Up, so the event type alone does not tell a listener which
  // it was.
  input.InjectTouch(1, TouchPhase::Canceled, {90, 90});
  Frame();
  EXPECT_EQ(types(), (std::vector<std::pair<int, T>>{{0, T::Up}, {1, T::Up}}));
  Frame();
  EXPECT_TRUE(input.PointerEvents().empty());
}

}  // namespace
}  // namespace bq

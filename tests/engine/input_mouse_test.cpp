// The mouse and touch-screen sources: the left button as finger 0, the twist gesture for mouse
// users (finger 1 turning about finger 0 by the drag or the wheel), and SDL's finger events.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>

#include "TestWorld.h"
#include "engine/World.h"
#include "engine/graphics/Input.h"

namespace bq {
namespace {

// Feeds hand-made mouse, wheel and finger events to Input and checks the touches it reports frame
// by frame. A touch begins, moves or rests, shows as ended for one frame and is then gone, so the
// tests run a frame between the steps they want to tell apart. SDL counts y from the top and
// touches count it from the bottom, which is why expected heights are this value minus the event's
// y: 160 becomes 800. The twist tests look at the line from finger 0 to finger 1, whose angle
// carries the turn.
constexpr int SCREEN_HEIGHT = 960;

class MouseTest : public ::testing::Test {
 protected:
  MouseTest() : input(world.AddSystem(std::make_unique<Input>(world))) {}

  void Frame() { test::RunFrames(world, 1); }
  // Positions as SDL gives them under the logical size: pixels, origin top-left.
  void Button(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0) {
    SDL_Event event{};
    event.type = type;
    event.button.button = button;
    // SDL_TOUCH_MOUSEID here marks a mouse event that SDL made from a touch; the default 0 stands
    // for an ordinary mouse.
    event.button.which = which;
    event.button.x = x;
    event.button.y = y;
    input.HandleEvent(event);
  }
  // xrel is not worked out from x, so the caller has to keep the two in step: a move from 200 to
  // 260 needs an xrel of 60.
  void Motion(int x, int y, int xrel, Uint32 which = 0) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.which = which;
    event.motion.x = x;
    event.motion.y = y;
    event.motion.xrel = xrel;
    input.HandleEvent(event);
  }
  void Wheel(float steps) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    // The whole-step field drops any fraction; preciseY below keeps it.
    event.wheel.y = static_cast<Sint32>(steps);
    event.wheel.preciseY = steps;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    input.HandleEvent(event);
  }
  // Takes x and y as fractions of the screen from its top-left corner, not as pixels like Button:
  // (0.5, 0.25) on the 540 by 960 screen is the touch position (270, 720).
  void Finger(Uint32 type, SDL_TouchID device, SDL_FingerID finger, float x, float y) {
    SDL_Event event{};
    event.type = type;
    event.tfinger.touchId = device;
    event.tfinger.fingerId = finger;
    event.tfinger.x = x;
    event.tfinger.y = y;
    input.HandleEvent(event);
  }
  // Looks a touch up by its finger id, where GetTouch goes by place in the list. Gives null when
  // no touch has that id; the tests ask again after each frame instead of keeping the pointer.
  const Touch* Find(int fingerId) const {
    for (const Touch& touch : input.touches()) {
      if (touch.fingerId == fingerId) return &touch;
    }
    return nullptr;
  }
  // Degrees of the line from finger 0 to finger 1, counter-clockwise from the x axis.
  float LineAngle() const {
    // Both fingers must be down, as neither result is checked for null. The angle comes out
    // between -180 and 180 degrees.
    Vec2 line = Find(1)->position - Find(0)->position;
    return std::atan2(line.y, line.x) * RAD_TO_DEG;
  }

  // Declared before input because the constructor creates the Input through it.
  World world;
  Input& input;
};

TEST_F(MouseTest, LeftButtonIsFingerZero) {
  Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 160);
  Frame();
  ASSERT_EQ(input.touchCount(), 1);
  EXPECT_EQ(input.GetTouch(0).fingerId, 0);
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(input.GetTouch(0).position, (Vec2{100, SCREEN_HEIGHT - 160}));
  Motion(130, 150, 30);
  Frame();
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Moved);
  // From (100, 160) to (130, 150) in SDL's pixels is 30 to the right and 10 up, and up is positive
  // for touches.
  EXPECT_EQ(input.GetTouch(0).deltaPosition, (Vec2{30, 10}));
  // An event that changes nothing must not count as movement.
  Motion(130, 150, 0);
  Frame();
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Stationary);
  Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 130, 150);
  Frame();
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
  Frame();
  EXPECT_EQ(input.touchCount(), 0);
  // Without a button held, motion is no touch.
  Motion(10, 10, -120);
  Frame();
  EXPECT_EQ(input.touchCount(), 0);
}

// SDL can copy touches as mouse events and clicks as finger events. If the copies counted, one tap
// or click would give two touches.
TEST_F(MouseTest, MouseEventsMadeFromTouchesAreIgnored) {
  Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 160, SDL_TOUCH_MOUSEID);
  Finger(SDL_FINGERDOWN, SDL_MOUSE_TOUCHID, 1, 0.5f, 0.5f);
  Frame();
  EXPECT_EQ(input.touchCount(), 0);
}

// Most checks follow the events without a frame between, so the answer has to change as soon as
// the press is handled. Only the injected touch is given a frame, and it must leave the answer
// alone.
TEST_F(MouseTest, TheLastPressTellsWhetherThePlayerUsesAMouse) {
  EXPECT_FALSE(input.UsesMouse()) << "before any press";
  Motion(100, 100, 5);
  Wheel(1);
  EXPECT_FALSE(input.UsesMouse()) << "a mouse moved over the window is not yet a mouse player";
  Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 100);
  Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 100, 100);
  EXPECT_TRUE(input.UsesMouse());
  Finger(SDL_FINGERDOWN, 3, 1, 0.5f, 0.5f);
  EXPECT_FALSE(input.UsesMouse()) << "a finger on the screen";
  Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 100, SDL_TOUCH_MOUSEID);
  EXPECT_FALSE(input.UsesMouse()) << "SDL's mouse copy of a touch";
  Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 100);
  Finger(SDL_FINGERDOWN, SDL_MOUSE_TOUCHID, 1, 0.5f, 0.5f);
  EXPECT_TRUE(input.UsesMouse()) << "SDL's finger copy of a click";
  Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 100, 100);
  EXPECT_TRUE(input.UsesMouse()) << "the right button for a twist";
  input.InjectTouch(0, TouchPhase::Began, {10, 10});
  Frame();
  EXPECT_TRUE(input.UsesMouse()) << "scripted touches leave it";
}

TEST_F(MouseTest, RightDragWithLeftHeldTurnsFingerOneAboutFingerZero) {
  Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 200, 460);
  Frame();
  Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 200, 460);
  Frame();
  ASSERT_EQ(input.touchCount(), 2);
  EXPECT_EQ(input.GetTouch(1).fingerId, 1);
  EXPECT_EQ(Find(1)->phase, TouchPhase::Began);
  // Finger 1 starts directly to the right of finger 0, so the line begins at 0 degrees.
  EXPECT_NEAR(LineAngle(), 0, 1e-3);
  EXPECT_NEAR(Vec2::Distance(Find(0)->position, Find(1)->position), Input::TWIST_RADIUS_PIXELS, 1e-3);

  struct TurnCase {
    int dragPixels;
    float lineAngle;  // after the drag, from the start
  };
  // The angles add up over the drags: 60 pixels right gives -60 steps, then 100 left gives -60 +
  // 100 = 40. Dragging right turns clockwise, which is negative here.
  const TurnCase turns[] = {{60, -60 * Input::TWIST_DEGREES_PER_PIXEL}, {-100, 40 * Input::TWIST_DEGREES_PER_PIXEL}};
  int mouseX = 200;
  for (const TurnCase& turn : turns) {
    SCOPED_TRACE(turn.dragPixels);
    mouseX += turn.dragPixels;
    Motion(mouseX, 460, turn.dragPixels);
    Frame();
    EXPECT_EQ(Find(1)->phase, TouchPhase::Moved);
    EXPECT_EQ(Find(0)->phase, TouchPhase::Stationary);  // finger 0 holds still while turning
    EXPECT_EQ(Find(0)->position, (Vec2{200, 500}));
    EXPECT_NEAR(LineAngle(), turn.lineAngle, 1e-3);
    EXPECT_NEAR(Vec2::Distance(Find(0)->position, Find(1)->position), Input::TWIST_RADIUS_PIXELS, 1e-3);
    // The previous frame's line, from the movement since then, turned by the drag.
    Vec2 before = (Find(1)->position - Find(1)->deltaPosition) - (Find(0)->position - Find(0)->deltaPosition);
    // For the second drag this is 40 - (-60) = 100 steps, the opposite of its -100 pixels. The
    // plain subtraction does not wrap, so the drags must keep the line away from the 180 degree
    // jump.
    float turned = LineAngle() - std::atan2(before.y, before.x) * RAD_TO_DEG;
    EXPECT_NEAR(turned, -turn.dragPixels * Input::TWIST_DEGREES_PER_PIXEL, 1e-3);
  }

  Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, mouseX, 460);
  Frame();
  EXPECT_EQ(Find(1)->phase, TouchPhase::Ended);
  EXPECT_EQ(Find(0)->phase, TouchPhase::Stationary);
  Frame();
  ASSERT_EQ(input.touchCount(), 1);
  // Finger 0 goes on from where it held, not from where the pointer is.
  Motion(mouseX + 10, 460, 10);
  Frame();
  // The pointer went 200, 260, 160 and is now at 170, but finger 0 stayed at 200 during the twist
  // and takes only the last 10 pixels. Following the pointer instead would make it jump when the
  // twist ends.
  EXPECT_EQ(input.GetTouch(0).position, (Vec2{210, 500}));
  EXPECT_EQ(input.GetTouch(0).deltaPosition, (Vec2{10, 0}));
}

TEST_F(MouseTest, RightDragAloneMakesTwoFingersTurningAboutTheGrabPoint) {
  Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 270, 480);
  Frame();
  ASSERT_EQ(input.touchCount(), 2);
  EXPECT_EQ(Find(0)->position, (Vec2{270, 480}));
  EXPECT_EQ(Find(0)->phase, TouchPhase::Began);
  EXPECT_EQ(Find(1)->phase, TouchPhase::Began);
  Motion(250, 480, -20);
  Frame();
  EXPECT_NEAR(LineAngle(), 20 * Input::TWIST_DEGREES_PER_PIXEL, 1e-3);
  EXPECT_EQ(Find(0)->position, (Vec2{270, 480}));
  // The left button has no finger to be while both fingers are the twist's.
  Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 250, 480);
  // The left button is still down here, yet both fingers end and no new touch appears for it in
  // the frames that follow.
  Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 250, 480);
  Frame();
  ASSERT_EQ(input.touchCount(), 2);
  EXPECT_EQ(Find(0)->phase, TouchPhase::Ended);
  EXPECT_EQ(Find(1)->phase, TouchPhase::Ended);
  Frame();
  EXPECT_EQ(input.touchCount(), 0);
}

TEST_F(MouseTest, WheelWithLeftHeldTurnsAndLiftsWhenTheWheelRests) {
  Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 100);
  Frame();
  // One wheel movement both puts finger 1 down and asks for the turn. The finger is first reported
  // at 0 degrees, so that the turn can then be seen as a movement.
  Wheel(3);
  Frame();
  EXPECT_EQ(Find(1)->phase, TouchPhase::Began);
  EXPECT_NEAR(LineAngle(), 0, 1e-3);
  Frame();  // the turn shows one frame after the finger went down
  EXPECT_EQ(Find(1)->phase, TouchPhase::Moved);
  EXPECT_NEAR(LineAngle(), 3 * Input::TWIST_DEGREES_PER_WHEEL_STEP, 1e-3);
  Wheel(-1);
  Frame();
  EXPECT_NEAR(LineAngle(), 2 * Input::TWIST_DEGREES_PER_WHEEL_STEP, 1e-3);
  // Moving the mouse drags finger 0, and finger 1 goes with it.
  Motion(140, 100, 40);
  Frame();
  // The height is 960 - 100 = 860.
  EXPECT_EQ(Find(0)->position, (Vec2{140, 860}));
  EXPECT_NEAR(LineAngle(), 2 * Input::TWIST_DEGREES_PER_WHEEL_STEP, 1e-3);
  EXPECT_NEAR(Vec2::Distance(Find(0)->position, Find(1)->position), Input::TWIST_RADIUS_PIXELS, 1e-3);
  // No more wheel events come, so finger 1 has to lift by itself within 60 frames. The left button
  // is still held, which leaves finger 0 as the only touch.
  EXPECT_TRUE(test::RunUntil(
      world, [&] { return Find(1) == nullptr; }, 60));
  ASSERT_EQ(input.touchCount(), 1);
  EXPECT_EQ(input.GetTouch(0).fingerId, 0);
}

TEST_F(MouseTest, ScreenFingersGetSmallStableIds) {
  constexpr SDL_TouchID DEVICE = 7;
  Finger(SDL_FINGERDOWN, DEVICE, 900001, 0.5f, 0.25f);
  Finger(SDL_FINGERDOWN, DEVICE, 900002, 0.1f, 0.9f);
  Frame();
  ASSERT_EQ(input.touchCount(), 2);
  EXPECT_EQ(input.GetTouch(0).fingerId, 0);
  EXPECT_EQ(input.GetTouch(0).position, (Vec2{270, 720}));
  EXPECT_EQ(input.GetTouch(1).fingerId, 1);
  // 0.1 of 540 is 54, and 0.9 down from the top leaves 96 of 960. These fractions are not exact in
  // binary, hence the tolerance that 0.5 and 0.25 do without.
  EXPECT_NEAR(input.GetTouch(1).position.x, 54, 1e-3);
  EXPECT_NEAR(input.GetTouch(1).position.y, 96, 1e-3);
  Finger(SDL_FINGERMOTION, DEVICE, 900002, 0.2f, 0.9f);
  Finger(SDL_FINGERUP, DEVICE, 900001, 0.5f, 0.25f);
  Frame();
  EXPECT_EQ(Find(0)->phase, TouchPhase::Ended);
  EXPECT_EQ(Find(1)->phase, TouchPhase::Moved);
  EXPECT_NEAR(Find(1)->deltaPosition.x, 54, 1e-3);
  // The ended touch leaves the list in this frame, which frees id 0 while the other finger keeps
  // id 1.
  Frame();
  // A new finger takes the smallest id no touch holds.
  Finger(SDL_FINGERDOWN, DEVICE, 900003, 0.5f, 0.5f);
  Frame();
  ASSERT_EQ(input.touchCount(), 2);
  EXPECT_EQ(Find(0)->phase, TouchPhase::Began);
  EXPECT_EQ(Find(1)->phase, TouchPhase::Stationary);
}

}  // namespace
}  // namespace bq

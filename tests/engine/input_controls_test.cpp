// Keyboard keys and game pads as controls: SDL events through Input's event path give the move,
// turn, confirm, back and menu directions of each frame; a pad is one of SDL's virtual joysticks,
// plugged in and out at run time.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>

#include "TestWorld.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/graphics/Input.h"
#include "engine/runner/VirtualPad.h"

namespace bq {
namespace {

// Checks how held keys and a pad's buttons and stick become the move, turn, confirm, back and menu
// directions of a frame. Key events go straight into Input, while pad changes are made on a
// virtual pad that Input has opened. The tests then run a frame and read controls(), because the
// values are worked out once per frame. The pad fixture builds on the keyboard one, so both share
// the same World and Input.
class InputControls : public ::testing::Test {
 protected:
  InputControls() : input(world.AddSystem(std::make_unique<Input>(world))) { Log::SetQuiet(true); }

  // Hands the event to HandleEvent directly instead of queueing it with SDL, so it needs no window
  // and no pump. The caller says whether it is a repeat; a real repeat is a second key-down
  // without a key-up between, which is how the tests use it.
  void Key(SDL_Keycode key, bool down, bool repeat = false) {
    SDL_Event event;
    // The event is a union declared without an initialiser, so any field not set below, such as
    // the key's modifiers, would otherwise hold garbage.
    SDL_zero(event);
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.keysym.sym = key;
    event.key.repeat = repeat ? 1 : 0;
    input.HandleEvent(event);
  }
  void Frame() { test::RunFrames(world, 1); }

  // Must stay declared before input: members are built in this order, and the constructor uses the
  // world to create the Input that the reference binds to.
  World world;
  Input& input;
};

// What one key gives in the frame it goes down. Up is positive in move.y, and a positive turn is
// the one that q and z give.
struct KeyCase {
  SDL_Keycode key;
  Vec2 move;
  float turn;
  bool confirm;
  bool back;
};

// Takes each key through three frames: pressed, held with a repeat, released. The cases share one
// Input, so every case has to leave nothing held.
TEST_F(InputControls, EachKeyGivesItsControlWhileHeldAndPressesCountOnce) {
  const KeyCase cases[] = {
      {SDLK_LEFT, {-1, 0}, 0, false, false}, {SDLK_RIGHT, {1, 0}, 0, false, false}, {SDLK_UP, {0, 1}, 0, false, false},
      {SDLK_DOWN, {0, -1}, 0, false, false}, {SDLK_q, {}, 1, false, false},         {SDLK_z, {}, 1, false, false},
      {SDLK_e, {}, -1, false, false},        {SDLK_x, {}, -1, false, false},        {SDLK_SPACE, {}, 0, true, false},
      {SDLK_RETURN, {}, 0, true, false},     {SDLK_KP_ENTER, {}, 0, true, false},   {SDLK_ESCAPE, {}, 0, false, true},
  };
  for (const KeyCase& expected : cases) {
    SCOPED_TRACE(SDL_GetKeyName(expected.key));
    Key(expected.key, true);
    Frame();
    const Controls& pressed = input.controls();
    EXPECT_EQ(pressed.move.x, expected.move.x);
    EXPECT_EQ(pressed.move.y, expected.move.y);
    EXPECT_EQ(pressed.turn, expected.turn);
    EXPECT_EQ(pressed.confirm, expected.confirm);
    EXPECT_EQ(pressed.back, expected.back);
    // Space and the two return keys do confirm, but the confirm must not be marked as a pad's.
    EXPECT_FALSE(pressed.confirmByPad);
    EXPECT_FALSE(pressed.start) << "Start is a pad's alone";
    EXPECT_TRUE(input.UsesControls());
    // Still held, with the system's key repeat: the move and turn stay, a press does not repeat.
    Key(expected.key, true, /*repeat=*/true);
    Frame();
    EXPECT_EQ(input.controls().move.x, expected.move.x);
    EXPECT_EQ(input.controls().turn, expected.turn);
    EXPECT_FALSE(input.controls().confirm);
    EXPECT_FALSE(input.controls().back);
    // Without this release the left key would still be held when the right key's case begins, and
    // the two would oppose each other.
    Key(expected.key, false);
    Frame();
    EXPECT_EQ(input.controls().move.x, 0);
    EXPECT_EQ(input.controls().move.y, 0);
    EXPECT_EQ(input.controls().turn, 0);
  }
}

// The turns of q and e, 1 and -1, add up to 0. Right and up together would be (1, 1) with length
// 1.414; brought back to length 1, each axis is 1 / 1.414 = 0.7071.
TEST_F(InputControls, OpposedKeysCancelAndADiagonalIsNoFasterThanOneKey) {
  Key(SDLK_q, true);
  Key(SDLK_e, true);
  Key(SDLK_RIGHT, true);
  Key(SDLK_UP, true);
  Frame();
  EXPECT_EQ(input.controls().turn, 0);
  EXPECT_NEAR(input.controls().move.x, 0.7071, 1e-3);
  EXPECT_NEAR(input.controls().move.y, 0.7071, 1e-3);
}

// Both events of a tap come before the frame, when the key is already up again. The press itself
// has to be remembered until a frame reports it, and the second frame shows that it is then
// forgotten.
TEST_F(InputControls, ATapBetweenTwoFramesStillConfirmsAndNavigatesOnce) {
  Key(SDLK_RETURN, true);
  Key(SDLK_RETURN, false);
  Key(SDLK_DOWN, true);
  Key(SDLK_DOWN, false);
  Frame();
  EXPECT_TRUE(input.controls().confirm);
  EXPECT_EQ(input.controls().navigate, std::vector<NavDirection>{NavDirection::Down});
  Frame();
  EXPECT_FALSE(input.controls().confirm);
  EXPECT_TRUE(input.controls().navigate.empty());
}

TEST_F(InputControls, AHeldDirectionRepeatsAfterADelayThenSteadily) {
  Key(SDLK_DOWN, true);
  std::vector<double> fired;
  // One press and no release: the first entry in fired is the press itself, the later ones are
  // repeats.
  for (int frame = 0; frame < 60; ++frame) {
    Frame();
    if (input.controls().Navigated(NavDirection::Down)) fired.push_back(world.time.unscaledTime);
  }
  // An ASSERT, so that the test stops here instead of reading past the end of fired.
  ASSERT_GE(fired.size(), 4u);
  double first = fired[0];
  // A repeat can only show on a whole frame, so the measured gap may miss the constant by about a
  // frame; half a frame more allows for rounding.
  EXPECT_NEAR(fired[1] - first, ControlSource::REPEAT_DELAY_SECONDS, 1.5 * test::FRAME);
  EXPECT_NEAR(fired[2] - fired[1], ControlSource::REPEAT_INTERVAL_SECONDS, 1.5 * test::FRAME);
  EXPECT_NEAR(fired[3] - fired[2], ControlSource::REPEAT_INTERVAL_SECONDS, 1.5 * test::FRAME);
}

TEST_F(InputControls, WhileAFieldTakesTextOnlyEscCounts) {
  input.StartTextInput();
  Key(SDLK_q, true);
  Key(SDLK_SPACE, true);
  Key(SDLK_LEFT, true);
  Frame();
  EXPECT_EQ(input.controls().turn, 0);
  EXPECT_FALSE(input.controls().confirm);
  EXPECT_EQ(input.controls().move.x, 0);
  Key(SDLK_ESCAPE, true);
  Frame();
  EXPECT_TRUE(input.controls().back);
  input.StopTextInput();
}

// The switch happens inside HandleEvent: the last check has no frame before it.
TEST_F(InputControls, AMouseButtonOrAFingerEndsTheControlsLook) {
  Key(SDLK_DOWN, true);
  Frame();
  EXPECT_TRUE(input.UsesControls());
  SDL_Event event;
  SDL_zero(event);
  event.type = SDL_MOUSEBUTTONDOWN;
  event.button.button = SDL_BUTTON_LEFT;
  event.button.x = 10;
  event.button.y = 10;
  input.HandleEvent(event);
  EXPECT_FALSE(input.UsesControls());
}

class PadControls : public InputControls {
 protected:
  // A failed ASSERT here keeps the test body from running without a pad. The closing frame lets
  // Input take in the new device, so the tests start with the pad already counted.
  void SetUp() override {
    ASSERT_TRUE(input.EnableGamepads());
    ASSERT_TRUE(pad.Attach());
    Frame();
  }
  // A member of the derived fixture, so it is destroyed before the Input and World of the base.
  VirtualPad pad;
};

// The stick and the shoulder button are never released before the pad goes. Their values must drop
// to 0 with it, or a player whose pad was unplugged would go on moving and turning.
TEST_F(PadControls, APluggedInPadIsOpenedAndUnpluggingItLetsGoOfWhatItHeld) {
  EXPECT_EQ(input.GamepadCount(), 1);
  pad.SetStick({-1, 0});
  pad.SetButton(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
  Frame();
  EXPECT_LT(input.controls().move.x, -0.99f);
  EXPECT_EQ(input.controls().turn, 1);
  pad.Detach();
  Frame();
  EXPECT_EQ(input.GamepadCount(), 0);
  EXPECT_EQ(input.controls().move.x, 0);
  EXPECT_EQ(input.controls().turn, 0);
}

// The default for start lets the rows leave it out; only the Start button's row sets it, and that
// button counts as back as well.
struct ButtonCase {
  SDL_GameControllerButton button;
  float turn;
  bool confirm;
  bool back;
  std::vector<NavDirection> navigate;
  bool start = false;
};

TEST_F(PadControls, ButtonsGiveTheirControls) {
  const ButtonCase cases[] = {
      {SDL_CONTROLLER_BUTTON_A, 0, true, false, {}},
      {SDL_CONTROLLER_BUTTON_B, 0, false, true, {}},
      {SDL_CONTROLLER_BUTTON_START, 0, false, true, {}, true},
      {SDL_CONTROLLER_BUTTON_BACK, 0, false, true, {}},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 1, false, false, {}},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, -1, false, false, {}},
      {SDL_CONTROLLER_BUTTON_DPAD_UP, 0, false, false, {NavDirection::Up}},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0, false, false, {NavDirection::Left}},
  };
  for (const ButtonCase& expected : cases) {
    SCOPED_TRACE(SDL_GameControllerGetStringForButton(expected.button));
    pad.SetButton(expected.button, true);
    Frame();
    EXPECT_EQ(input.controls().turn, expected.turn);
    EXPECT_EQ(input.controls().confirm, expected.confirm);
    EXPECT_EQ(input.controls().back, expected.back);
    // Compares the whole list, so an extra direction fails as well as a missing one.
    EXPECT_EQ(input.controls().navigate, expected.navigate);
    EXPECT_EQ(input.controls().start, expected.start);
    EXPECT_EQ(input.controls().confirmByPad, expected.confirm) << "a pad's confirm is known to be a pad's";
    pad.SetButton(expected.button, false);
    // A frame with the button up, so that the next case begins with nothing held.
    Frame();
    EXPECT_FALSE(input.controls().confirm);
    EXPECT_EQ(input.controls().turn, 0);
  }
}

TEST_F(PadControls, TheStickHasADeadZoneAndNavigatesOnlyWhenPushedFar) {
  pad.SetStick({0.2f, 0});
  Frame();
  EXPECT_EQ(input.controls().move.x, 0) << "inside the dead zone";
  pad.SetStick({0.5f, 0});
  Frame();
  EXPECT_GT(input.controls().move.x, 0.2f);
  EXPECT_LT(input.controls().move.x, 0.5f) << "the dead zone is cut out and the rest rescaled";
  // Half a push already moves but does not step through a menu; the full push below does so in its
  // first frame.
  EXPECT_TRUE(input.controls().navigate.empty());
  pad.SetStick({0, -1});
  Frame();
  // SDL's own vertical stick axis grows downwards, while move.y grows upwards, so a wrong sign on
  // the way would show here.
  EXPECT_LT(input.controls().move.y, -0.99f) << "the stick's up is up";
  EXPECT_EQ(input.controls().navigate, std::vector<NavDirection>{NavDirection::Down});
}

}  // namespace
}  // namespace bq

// Text input for input fields and key presses, from SDL events and injected.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>

#include "TestWorld.h"
#include "engine/World.h"
#include "engine/graphics/Input.h"

namespace bq {
namespace {

// Checks the two ways Input reports the keyboard: as text events for an input field, given only
// while text input is started, and as key presses, given at any time. Both are collected from
// events or injected calls, read after a frame and gone after the next.
class TextTest : public ::testing::Test {
 protected:
  TextTest() : input(world.AddSystem(std::make_unique<Input>(world))) {}
  void Frame() { test::RunFrames(world, 1); }
  void Key(SDL_Keycode key, bool repeat = false) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    event.key.repeat = repeat ? 1 : 0;
    input.HandleEvent(event);
  }
  void Typed(const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // Copies at most one byte less than the field holds; the event was zeroed, so the text always
    // ends in a null byte.
    std::strncpy(event.text.text, text, sizeof(event.text.text) - 1);
    input.HandleEvent(event);
  }
  // Flattens the frame's events into one string in their order, so a single comparison checks
  // kind, text and order.
  std::string Summary() const {
    std::string out;
    for (const TextEvent& event : input.TextEvents()) {
      if (event.type == TextEventType::Text) out += event.text;
      if (event.type == TextEventType::Backspace) out += "<bs>";
      if (event.type == TextEventType::Return) out += "<ret>";
    }
    return out;
  }

  World world;
  Input& input;
};

TEST_F(TextTest, TextArrivesOnlyWhileTextInputIsStarted) {
  Typed("ignored");
  Key(SDLK_BACKSPACE);
  Frame();
  EXPECT_EQ(Summary(), "");
  EXPECT_TRUE(input.WasKeyPressed(SDLK_BACKSPACE));

  input.StartTextInput();
  EXPECT_TRUE(input.IsTextInputActive());
  Typed("Ab");
  Typed("\xC3\xA9");  // UTF-8 e with acute
  Key(SDLK_BACKSPACE);
  Key(SDLK_BACKSPACE, true);  // held: repeats
  Key(SDLK_RETURN);
  Key(SDLK_RETURN, true);  // a held return is one return
  Frame();
  EXPECT_EQ(Summary(), "Ab\xC3\xA9<bs><bs><ret>");
  Frame();
  EXPECT_EQ(Summary(), "");  // one frame only

  input.InjectText("scripted");
  input.InjectKey(SDLK_RETURN);
  Frame();
  EXPECT_EQ(Summary(), "scripted<ret>");
  input.StopTextInput();
  // Injected text obeys the same switch as typed text, so this is dropped.
  input.InjectText("late");
  Frame();
  EXPECT_EQ(Summary(), "");
}

TEST_F(TextTest, KeyPressesLastOneFrameAndSkipRepeats) {
  Key(SDLK_ESCAPE);
  // A repeat does not count as a press even when no first press came before it.
  Key(SDLK_a, true);
  Frame();
  EXPECT_TRUE(input.WasKeyPressed(SDLK_ESCAPE));
  EXPECT_FALSE(input.WasKeyPressed(SDLK_a));
  Frame();
  EXPECT_FALSE(input.WasKeyPressed(SDLK_ESCAPE));
  EXPECT_TRUE(input.KeysPressed().empty());
}

}  // namespace
}  // namespace bq

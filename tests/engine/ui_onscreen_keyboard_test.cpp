// The on-screen keyboard: a pad's confirm on a text field opens it, the pad's controls walk and
// press its keys, and everything it types goes through the field's own editing and limits.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "TestWorld.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/graphics/Input.h"
#include "engine/ui/Ui.h"

namespace bq {
namespace {

// One text field, a button where the keyboard's panel will be, and counters for what gets through:
// clicks on the button, finished edits and calls of the back handler.
class OnScreenKeyboardTest : public ::testing::Test {
 protected:
  OnScreenKeyboardTest()
      : input(world.AddSystem(std::make_unique<Input>(world))),
        ui(world.AddSystem(std::make_unique<UiSystem>(world))),
        navigation(world.AddSystem(std::make_unique<UiNavigation>(world))) {
    Log::SetQuiet(true);
    GameObject& canvas = CreateCanvas(world, "Canvas");
    field = &CreateInputField(world, "nickname", canvas.transform(), "name");
    field->rectTransform()->Place({0, 0}, {300, 60}, {100, 700});
    // A button that the keyboard's panel covers: a pointer on a key must not reach it.
    below = &CreateButton(world, "below", canvas.transform(), "below");
    below->rectTransform()->Place({0, 0}, {540, 300}, {0, 0});
    below->AddClickListener([this] { ++belowClicks; });
    field->AddEndEditListener([this](const std::string& text) { ended.push_back(text); });
    navigation.SetBackHandler([this] {
      ++backHandled;
      return true;
    });
    // Gives navigation a frame to place its first focus. The field lies above the button, so it
    // gets the focus, which OpenByPad relies on.
    test::RunFrames(world, 1);
  }

  // Hands the controls straight to navigation, unclaimed, without any device event through Input,
  // then runs a frame so the rest of the UI follows.
  void Pad(Controls controls) {
    navigation.Apply(controls, false);
    test::RunFrames(world, 1);
  }
  // The extra flag tells a pad's confirm from a keyboard's; the keyboard opens on the screen only
  // for the pad's.
  void PadConfirm() {
    Controls controls;
    controls.confirm = controls.confirmByPad = true;
    Pad(controls);
  }
  // Sends each step as a separate press with its own frame, so several steps are never merged into
  // one.
  void PadMove(NavDirection direction, int times = 1) {
    for (int step = 0; step < times; ++step) {
      Controls controls;
      controls.navigate = {direction};
      Pad(controls);
    }
  }
  // Back alone. While the on-screen keyboard is open, this deletes or leaves, depending on what
  // has been typed.
  void PadB() {
    Controls controls;
    controls.back = true;
    Pad(controls);
  }
  // Start sets back as well, so only the start flag separates it from B. With the keyboard open,
  // it ends the edit even when there is text to delete.
  void PadStart() {
    Controls controls;
    controls.back = controls.start = true;
    Pad(controls);
  }
  // Brings the ring to the field and opens the keyboard on it as a pad player does.
  void OpenByPad() {
    // The helper presses confirm only after checking that the focus is on the field, because
    // confirm acts on whatever control has it.
    ASSERT_EQ(navigation.Focused(), static_cast<Selectable*>(field));
    PadConfirm();
    ASSERT_TRUE(field->IsFocused());
    ASSERT_TRUE(ui.Keyboard().IsOpen());
  }
  // The focused key is an index into the key list. The keyboard has to be open with a focus on one
  // of its keys.
  std::string FocusedLabel() const {
    const OnScreenKeyboard& keyboard = ui.Keyboard();
    return keyboard.Label(keyboard.Keys()[static_cast<std::size_t>(keyboard.FocusedKey())]);
  }
  // Finds a key by kind and character. Keys such as Shift, Space and Done are looked up with the
  // empty default, and -1 means that no such key is on the grid.
  int KeyOf(OnScreenKeyboard::KeyKind kind, const std::string& character = {}) const {
    const auto& keys = ui.Keyboard().Keys();
    for (std::size_t index = 0; index < keys.size(); ++index) {
      if (keys[index].kind == kind && keys[index].character == character) return static_cast<int>(index);
    }
    return -1;
  }
  // Key rectangles are worked out from the screen size, so the centre is a point a pointer can
  // click. The index must come from a successful search, not be -1.
  Vec2 KeyCentre(int index) const {
    return ui.Keyboard().KeyRect(ui.Keyboard().Keys()[static_cast<std::size_t>(index)], ui.ScreenSize()).Center();
  }

  World world;
  Input& input;
  UiSystem& ui;
  UiNavigation& navigation;
  InputField* field = nullptr;
  Button* below = nullptr;
  int belowClicks = 0;
  int backHandled = 0;
  std::vector<std::string> ended;
};

TEST_F(OnScreenKeyboardTest, APadTypesDeletesAndCommitsThroughTheFieldAndItsLimit) {
  // The limit of 3 is reached by "qwa", so the second press on "a" further down has no effect.
  field->characterLimit = 3;
  field->SetTextWithoutNotify("old");
  OpenByPad();
  EXPECT_EQ(FocusedLabel(), "q") << "the ring starts on the first letter";
  const OnScreenKeyboard& keyboard = ui.Keyboard();
  EXPECT_EQ(*navigation.RingRect(),
            keyboard.KeyRect(keyboard.Keys()[static_cast<std::size_t>(keyboard.FocusedKey())], ui.ScreenSize()))
      << "the focus ring stands on the key";

  PadConfirm();
  EXPECT_EQ(field->text(), "q") << "the first key replaces the selected text, as typing does";
  PadMove(NavDirection::Right);
  EXPECT_EQ(FocusedLabel(), "w");
  PadConfirm();
  // Back to "q" first, since the key found by moving down depends on the column the ring is in.
  PadMove(NavDirection::Left);
  PadMove(NavDirection::Down);  // from q to the row under it
  EXPECT_EQ(FocusedLabel(), "a");
  PadConfirm();
  PadConfirm();
  EXPECT_EQ(field->text(), "qwa") << "the field's character limit holds";

  // A key has been typed in this edit, so B works as a delete key and the edit goes on: no end is
  // reported and the keyboard stays.
  PadB();
  EXPECT_EQ(field->text(), "qw") << "B deletes the last character";
  EXPECT_TRUE(ui.Keyboard().IsOpen());
  EXPECT_TRUE(ended.empty());

  PadStart();
  EXPECT_FALSE(ui.Keyboard().IsOpen());
  EXPECT_FALSE(field->IsFocused());
  ASSERT_EQ(ended, std::vector<std::string>{"qw"}) << "Start ends the edit as return would";
  EXPECT_EQ(backHandled, 0) << "Start closed the keyboard only";
}

// B leaves the field in two cases: no key has been pressed since opening, even if the field holds
// text, or there is nothing left to delete.
TEST_F(OnScreenKeyboardTest, BBeforeAnyKeyOrOnAnEmptyFieldEndsTheEditAndSoDoesTheDoneKey) {
  field->SetTextWithoutNotify("kept");
  OpenByPad();
  PadB();
  EXPECT_FALSE(ui.Keyboard().IsOpen()) << "A then B by mistake: B leaves the field";
  EXPECT_EQ(field->text(), "kept");
  field->SetTextWithoutNotify("");
  // Drops what the first edit reported, so the check below sees the second one alone.
  ended.clear();

  OpenByPad();
  PadB();
  EXPECT_FALSE(ui.Keyboard().IsOpen()) << "nothing to delete: B closes";
  EXPECT_EQ(ended, std::vector<std::string>{""});
  EXPECT_EQ(backHandled, 0);

  OpenByPad();
  // Keys are pressed by index here, without walking the ring. Shift turns the "a" into "A"
  // although the key is still looked up by its lower-case character; with the space and the dash
  // the text is "A -".
  ui.Keyboard().PressKey(KeyOf(OnScreenKeyboard::KeyKind::Shift));
  ui.Keyboard().PressKey(KeyOf(OnScreenKeyboard::KeyKind::Character, "a"));
  ui.Keyboard().PressKey(KeyOf(OnScreenKeyboard::KeyKind::Space));
  ui.Keyboard().PressKey(KeyOf(OnScreenKeyboard::KeyKind::Character, "-"));
  ui.Keyboard().PressKey(KeyOf(OnScreenKeyboard::KeyKind::Done));
  EXPECT_FALSE(ui.Keyboard().IsOpen());
  EXPECT_EQ(ended.back(), "A -");
}

// Real key events pass through Input, which leaves the confirm without the pad's mark. The field
// starts taking text, but no panel opens.
TEST_F(OnScreenKeyboardTest, TheKeyboardsConfirmStartsTypingWithoutIt) {
  SDL_Event event;
  SDL_zero(event);
  event.type = SDL_KEYDOWN;
  event.key.keysym.sym = SDLK_RETURN;
  input.HandleEvent(event);
  event.type = SDL_KEYUP;
  input.HandleEvent(event);
  test::RunFrames(world, 1);
  ASSERT_TRUE(field->IsFocused());
  EXPECT_FALSE(ui.Keyboard().IsOpen()) << "a keyboard player types on the keys they have";
}

TEST_F(OnScreenKeyboardTest, APointerOnAKeyTypesItAndReachesNothingUnderThePanel) {
  OpenByPad();
  int key = KeyOf(OnScreenKeyboard::KeyKind::Character, "z");
  // Makes sure the key really lies over the button; otherwise a button without clicks would prove
  // nothing.
  ASSERT_TRUE(below->rectTransform()->ScreenRect().Contains(KeyCentre(key)));
  ui.Click(KeyCentre(key));
  EXPECT_EQ(field->text(), "z");
  EXPECT_EQ(belowClicks, 0);
  EXPECT_TRUE(ui.Keyboard().IsOpen());
  // A pointer elsewhere ends the edit, and the keyboard goes with it.
  ui.Click({500, 900});
  // The clicked point (500, 900) is outside the field, the panel and the button, and it ends the
  // edit by itself.
  EXPECT_FALSE(field->IsFocused());
  EXPECT_FALSE(ui.Keyboard().IsOpen());
}

TEST_F(OnScreenKeyboardTest, TheFieldsOwnCharactersAreKeysAndTheGridStaysOnTheScreen) {
  // Set before the keyboard opens. The field's own characters take the place of the default extra
  // ones, among which the dash was found in an earlier test.
  field->keyboardCharacters = ".:";
  OpenByPad();
  EXPECT_GE(KeyOf(OnScreenKeyboard::KeyKind::Character, ":"), 0);
  EXPECT_LT(KeyOf(OnScreenKeyboard::KeyKind::Character, "-"), 0) << "only the field's own characters";
  Rect screen{0, 0, ui.ScreenSize().x, ui.ScreenSize().y};
  for (const OnScreenKeyboard::Key& key : ui.Keyboard().Keys()) {
    Rect rect = ui.Keyboard().KeyRect(key, ui.ScreenSize());
    // Two opposite corners inside the screen are enough for an upright rectangle to be inside as a
    // whole.
    EXPECT_TRUE(screen.Contains({rect.x, rect.y}) && screen.Contains({rect.x + rect.width, rect.y + rect.height}))
        << ui.Keyboard().Label(key) << " is off the screen";
  }
  // Up from the top row wraps to the bottom row, and right along a row wraps to its start.
  auto focusedKind = [this] { return ui.Keyboard().Keys()[static_cast<std::size_t>(ui.Keyboard().FocusedKey())].kind; };
  // The ring starts on the first letter, one row below the top: the first Up reaches the top row,
  // and the second wraps to Shift at the start of the bottom row.
  PadMove(NavDirection::Up, 2);
  EXPECT_EQ(focusedKind(), OnScreenKeyboard::KeyKind::Shift);
  // Three steps lead from Shift to Done at the end of the row; one more wraps back to Shift.
  PadMove(NavDirection::Right, 3);
  EXPECT_EQ(focusedKind(), OnScreenKeyboard::KeyKind::Done);
  PadMove(NavDirection::Right);
  EXPECT_EQ(focusedKind(), OnScreenKeyboard::KeyKind::Shift);
}

}  // namespace
}  // namespace bq

// The scripted runner's file format: accepted steps and refused ones, with the step's index.
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/runner/Script.h"

namespace bq {
namespace {

TEST(ScriptParse, AcceptsEveryStepKindAndSortsByTime) {
  auto steps = ParseScript(R"([
    {"t": 9.0, "quit": true},
    {"t": 0.5, "press": "PrepareGame2PlayerMode"},
    {"t": 1.0, "touch": "began", "id": 0, "world": [0.1, 3.0]},
    {"t": 1.0, "touch": "ended", "id": 0, "screen": [270, 480]},
    {"t": 1.0, "drag": {"id": 1, "from": [0, 3], "to": [0.4, 1.5], "seconds": 0.5}},
    {"t": 2.0, "twist": {"degrees": -30, "seconds": 0.3}},
    {"t": 2.0, "select": "language", "value": 3},
    {"t": 2.5, "type": "nickname", "text": "Ann"},
    {"t": 3.0, "dump": "after-drop"},
    {"t": 4.0, "focus": "lost"},
    {"t": 4.5, "focus": "gained"}
  ])");
  // Value() is read from here on, so a refused script has to end the test at once and show the
  // parser's message.
  ASSERT_TRUE(steps) << steps.ErrorMessage();
  ASSERT_EQ(steps.Value().size(), 11u);
  const auto& list = steps.Value();
  // The list is in time order, not file order: quit stands first in the script but has t 9.0 and
  // comes last, so the press, second in the script, is list[0].
  EXPECT_EQ(std::get<PressStep>(list[0].action).operation, "PrepareGame2PlayerMode");
  auto& began = std::get<TouchStep>(list[1].action);
  EXPECT_EQ(began.phase, ScriptTouchPhase::Began);
  EXPECT_TRUE(began.point.isWorld);
  EXPECT_FALSE(std::get<TouchStep>(list[2].action).point.isWorld);
  // The index is the zero-based place in the script, not in the sorted list. Quit is 0, the press
  // 1, the touch that began 2 and the one that ended 3, so list[2] has index 3. Error messages
  // count steps the same way, which lets an author find the step in the file.
  EXPECT_EQ(list[2].index, 3) << "equal times keep file order";
  // The drag is the third step at t 1.0, after the two touches; the twist and the select, which
  // share t 2.0, also have to keep their order. An unstable sort could swap them.
  auto& drag = std::get<DragStep>(list[3].action);
  EXPECT_EQ(drag.fingerId, 1);
  EXPECT_FLOAT_EQ(drag.to.value.y, 1.5f);
  EXPECT_DOUBLE_EQ(std::get<TwistStep>(list[4].action).degrees, -30);
  EXPECT_EQ(std::get<SelectStep>(list[5].action).value, 3);
  EXPECT_EQ(std::get<TypeStep>(list[6].action).text, "Ann");
  EXPECT_EQ(std::get<DumpStep>(list[7].action).label, "after-drop");
  EXPECT_FALSE(std::get<FocusStep>(list[8].action).focused);
  EXPECT_TRUE(std::get<FocusStep>(list[9].action).focused);
  EXPECT_TRUE(std::holds_alternative<QuitStep>(list[10].action));
}

TEST(ScriptParse, KeysAndPadStepsNameSdlsKeysAndButtons) {
  auto steps = ParseScript(R"([
    {"t": 1.0, "key": "Left", "seconds": 0.5},
    {"t": 1.1, "key": "space"},
    {"t": 1.2, "pad": "attach"},
    {"t": 1.3, "pad": "leftshoulder", "seconds": 0.2},
    {"t": 1.4, "pad": "stick", "stick": [-0.5, 1], "seconds": 0.3},
    {"t": 1.5, "pad": "detach"}
  ])");
  ASSERT_TRUE(steps) << steps.ErrorMessage();
  const auto& list = steps.Value();
  ASSERT_EQ(list.size(), 6u);
  // The names become SDL keycodes while parsing, so a wrong name is refused before anything is
  // played. "space" in lower case is accepted too.
  EXPECT_EQ(std::get<KeyStep>(list[0].action).keycode, SDLK_LEFT);
  EXPECT_DOUBLE_EQ(std::get<KeyStep>(list[0].action).seconds, 0.5);
  EXPECT_EQ(std::get<KeyStep>(list[1].action).keycode, SDLK_SPACE);
  EXPECT_DOUBLE_EQ(std::get<KeyStep>(list[1].action).seconds, 0) << "a tap";
  EXPECT_EQ(std::get<PadStep>(list[2].action).action, PadAction::Attach);
  // The one field "pad" holds either an action (attach, detach, stick) or the name of a button;
  // for a button, the action is Button and the name ends up as SDL's button number.
  const auto& shoulder = std::get<PadStep>(list[3].action);
  EXPECT_EQ(shoulder.action, PadAction::Button);
  EXPECT_EQ(shoulder.button, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
  const auto& stick = std::get<PadStep>(list[4].action);
  EXPECT_EQ(stick.action, PadAction::Stick);
  // The range includes its ends: 1 is accepted here, while the 2 in the refusal test below is not.
  EXPECT_FLOAT_EQ(stick.stick.x, -0.5f);
  EXPECT_FLOAT_EQ(stick.stick.y, 1.0f);
  EXPECT_EQ(std::get<PadStep>(list[5].action).action, PadAction::Detach);
}

TEST(ScriptParse, RefusesBadInputNamingTheStep) {
  struct Case {
    const char* text;
    const char* expected;  // a part of the message
  };
  // Rows with two steps put the fault in the second, so the message must say "step 1" and not just
  // name the first step. In the last row the first step has 'seconds' beside 'focus', yet the
  // error has to be about the second, which holds two actions. A touch with finger 12 is refused,
  // while fingers 0 and 1 are accepted above.
  const Case cases[] = {
      {"not json", "not JSON"},
      {R"({"t": 1})", "array"},
      {R"([{"t": 1, "press": "A"}, {"t": 2, "fly": true}])", "step 1: unknown"},
      {R"([{"press": "A"}])", "step 0: 't'"},
      {R"([{"t": -1, "press": "A"}])", "step 0: 't'"},
      {R"([{"t": 1, "press": 3}])", "'press' must be a string"},
      {R"([{"t": 1, "touch": "wiggle", "id": 0, "world": [0, 0]}])", "unknown touch phase"},
      {R"([{"t": 1, "touch": "began", "id": 0}])", "exactly one of"},
      {R"([{"t": 1, "touch": "began", "id": 0, "world": [0]}])", "[x, y]"},
      {R"([{"t": 1, "touch": "began", "id": 12, "world": [0, 0]}])", "finger"},
      {R"([{"t": 1, "drag": {"from": [0, 0], "to": [1, 1]}}])", "'seconds'"},
      {R"([{"t": 1, "press": "A", "dump": "x"}])", "one action"},
      {R"([{"t": 1, "select": "language", "value": 1.5}])", "whole number"},
      {R"([{"t": 1, "quit": false}])", "'quit' must be true"},
      {R"([{"t": 1, "dump": "x", "colour": 2}])", "unknown key"},
      {R"([3])", "must be an object"},
      {R"([{"t": 1, "key": "Hyperjump"}])", "unknown key 'Hyperjump'"},
      {R"([{"t": 1, "key": "Left", "seconds": -1}])", "'seconds'"},
      {R"([{"t": 1, "pad": "turbo"}])", "unknown pad step"},
      {R"([{"t": 1, "pad": "stick"}])", "'stick'"},
      {R"([{"t": 1, "pad": "stick", "stick": [2, 0]}])", "between -1 and 1"},
      {R"([{"t": 1, "focus": "lost"}, {"t": 2, "focus": "away"}])", "step 1: 'focus' must be \"lost\" or \"gained\""},
      {R"([{"t": 1, "focus": true}])", "step 0: 'focus' must be a string"},
      {R"([{"t": 1, "focus": "lost", "seconds": 2}, {"t": 2, "focus": "gained", "key": "Left"}])",
       "step 1: a step holds one action"},
  };
  for (const Case& c : cases) {
    auto steps = ParseScript(c.text);
    // A script that is wrongly accepted has no error to look at, so the test stops there and
    // prints the script. A wrong message only fails its own row, and the others are still checked.
    ASSERT_FALSE(steps) << c.text;
    EXPECT_NE(steps.ErrorMessage().find(c.expected), std::string::npos) << c.text << " -> " << steps.ErrorMessage();
  }
}

}  // namespace
}  // namespace bq

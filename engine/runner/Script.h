#pragma once
// Scripted input for headless runs, tests and bug reports: a JSON array of steps, each at a time
// `t` in seconds of game time since the start of the run.
//
//   {"t": 0.5, "press": "PrepareGame2PlayerMode"}     click the control bound to that operation
//   {"t": 1.0, "touch": "began", "id": 0, "world": [0.1, 3.0]}   or "screen": [px, py]
//   {"t": 1.0, "drag": {"id": 0, "from": [0, 3], "to": [0.4, 1.5], "seconds": 0.5}}  world units
//   {"t": 2.0, "twist": {"degrees": 30, "seconds": 0.3}}
//   {"t": 2.0, "select": "language", "value": 3}      dropdown by object name
//   {"t": 2.0, "type": "nickname", "text": "Ann"}     input field by object name
//   {"t": 2.5, "key": "Left", "seconds": 0.4}          hold a key (SDL's key names); without
//                                                     "seconds" a tap, let go the next frame
//   {"t": 0.1, "pad": "attach"}                       plug in a virtual game pad ("detach" unplugs)
//   {"t": 2.5, "pad": "a", "seconds": 0.1}            hold a pad button (SDL's names: a, b, start,
//                                                     leftshoulder, dpup, ...); a tap without seconds
//   {"t": 2.5, "pad": "stick", "stick": [-1, 0], "seconds": 0.5}  push the left stick, then let go
//   {"t": 4.0, "focus": "lost"}                       the window loses the player's attention, as
//                                                     when they switch away ("gained": they are back)
//   {"t": 3.0, "dump": "after-drop"}                  print one JSON line with the state
//   {"t": 9.0, "quit": true}
//
// Keys and pad buttons go through SDL events into the Input system, as a person's would; the pad
// is one of SDL's virtual joysticks, seen by the game like a real one.
// Screen positions are logical pixels with the origin at the bottom-left corner.
// ParseScript refuses anything else with a message naming the step's index.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/Math.h"
#include "engine/platform/Result.h"

namespace bq {

enum class ScriptTouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct ScriptPoint {
  Vec2 value;
  bool isWorld = true;  // world units, else screen pixels
};

struct PressStep {
  std::string operation;
};
struct TouchStep {
  ScriptTouchPhase phase = ScriptTouchPhase::Began;
  int fingerId = 0;
  ScriptPoint point;
};
struct DragStep {
  int fingerId = 0;
  ScriptPoint from;
  ScriptPoint to;
  double seconds = 0;
};
struct TwistStep {
  double degrees = 0;
  double seconds = 0;
};
struct SelectStep {
  std::string field;
  int value = 0;
};
struct TypeStep {
  std::string field;
  std::string text;
};
struct KeyStep {
  int keycode = 0;  // SDL_Keycode
  double seconds = 0;
};
enum class PadAction { Attach, Detach, Button, Stick };
struct PadStep {
  PadAction action = PadAction::Attach;
  int button = -1;  // SDL_GameControllerButton
  Vec2 stick;       // -1..1, y up
  double seconds = 0;
};
struct FocusStep {
  bool focused = false;
};
struct DumpStep {
  std::string label;
};
struct QuitStep {};

using ScriptAction = std::variant<PressStep, TouchStep, DragStep, TwistStep, SelectStep, TypeStep, KeyStep, PadStep,
                                  FocusStep, DumpStep, QuitStep>;

struct ScriptStep {
  double t = 0;
  int index = 0;  // position in the file, for messages
  ScriptAction action;
};

// Steps sorted by time (steps with equal times keep their order in the file).
Result<std::vector<ScriptStep>> ParseScript(const std::string& jsonText);
Result<std::vector<ScriptStep>> LoadScript(const std::string& path);

}  // namespace bq

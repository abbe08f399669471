/*
 * Reads a JSON array of timed steps into typed ScriptStep values, refusing the whole script at the
 * first bad step. ParseScript takes the steps in file order and checks `t`; ParseAction finds the
 * one action a step names and hands its fields to the small parsers above it. Those throw
 * StepError, which ParseScript turns into an Error with the step's index. Sorting by time comes
 * last, so each step has its file index by then. LoadScript merely adds the reading of the file,
 * and a replay's steps come through ParseScript as well.
 */
#include "engine/runner/Script.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include <SDL_gamecontroller.h>
#include <SDL_keyboard.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace bq {
namespace {

using nlohmann::json;

// Carries the bare reason; ParseScript adds the step's index, which the parsers that throw it do
// not know.
struct StepError {
  std::string message;
};

double RequireNumber(const json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end() || !found->is_number()) throw StepError{fmt::format("'{}' must be a number", key)};
  return found->get<double>();
}

std::string RequireString(const json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end() || !found->is_string()) throw StepError{fmt::format("'{}' must be a string", key)};
  return found->get<std::string>();
}

// `what` is the key the value came from and serves the message alone, so one check does for points
// and for the stick.
Vec2 ParsePair(const json& value, const char* what) {
  if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number()) {
    throw StepError{fmt::format("'{}' must be [x, y]", what)};
  }
  return {value[0].get<float>(), value[1].get<float>()};
}

// A point given as "world": [x, y] or "screen": [px, py].
ScriptPoint ParsePoint(const json& object, const char* worldKey, const char* screenKey) {
  bool hasWorld = object.contains(worldKey);
  bool hasScreen = object.contains(screenKey);
  // Equal flags mean both keys or neither, and either way it would be unclear which units the
  // point is in.
  if (hasWorld == hasScreen) throw StepError{fmt::format("give exactly one of '{}' and '{}'", worldKey, screenKey)};
  return hasWorld ? ScriptPoint{ParsePair(object.at(worldKey), worldKey), true}
                  : ScriptPoint{ParsePair(object.at(screenKey), screenKey), false};
}

// Takes any object with an 'id', which is the step itself for a touch and the inner object for a
// drag.
int RequireFinger(const json& object) {
  double id = RequireNumber(object, "id");
  // The range is tested first, so the cast always fits an int. The last test refuses fractions:
  // 2.5 becomes 2 and differs, while 3.0 passes.
  if (id < 0 || id > 9 || id != static_cast<int>(id)) throw StepError{"'id' must be a finger number from 0 to 9"};
  return static_cast<int>(id);
}

ScriptTouchPhase ParsePhase(const std::string& name) {
  if (name == "began") return ScriptTouchPhase::Began;
  if (name == "moved") return ScriptTouchPhase::Moved;
  if (name == "stationary") return ScriptTouchPhase::Stationary;
  if (name == "ended") return ScriptTouchPhase::Ended;
  if (name == "canceled") return ScriptTouchPhase::Canceled;
  throw StepError{"unknown touch phase '" + name + "' (began, moved, stationary, ended, canceled)"};
}

// For actions that must state their length, drag and twist; key and pad steps go through
// OptionalDuration, where a missing 'seconds' gives 0, a tap.
double RequireDuration(const json& object) {
  double seconds = RequireNumber(object, "seconds");
  if (seconds < 0 || seconds > 600) throw StepError{"'seconds' must lie between 0 and 600"};
  return seconds;
}

double OptionalDuration(const json& object) { return object.contains("seconds") ? RequireDuration(object) : 0; }

KeyStep ParseKey(const json& step) {
  std::string name = RequireString(step, "key");
  // SDL does the lookup, so the names accepted are SDL's own and no table is kept here.
  SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
  if (key == SDLK_UNKNOWN)
    throw StepError{"unknown key '" + name + "' (SDL's key names: Left, Space, Return, Escape, Q, ...)"};
  return KeyStep{static_cast<int>(key), OptionalDuration(step)};
}

PadStep ParsePad(const json& step) {
  std::string name = RequireString(step, "pad");
  PadStep pad;
  // Returns before the duration is read, so 'seconds' on an attach or detach step is neither
  // checked nor used.
  if (name == "attach" || name == "detach") {
    pad.action = name == "attach" ? PadAction::Attach : PadAction::Detach;
    return pad;
  }
  pad.seconds = OptionalDuration(step);
  if (name == "stick") {
    if (!step.contains("stick")) throw StepError{"a stick step needs 'stick': [x, y]"};
    pad.action = PadAction::Stick;
    pad.stick = ParsePair(step.at("stick"), "stick");
    // Each axis is checked by itself, so a full diagonal such as [1, 1] is accepted.
    if (std::abs(pad.stick.x) > 1 || std::abs(pad.stick.y) > 1)
      throw StepError{"'stick' values must lie between -1 and 1"};
    return pad;
  }
  // Any other word is taken for a button name, so a new pad action must be handled above this
  // line.
  SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(name.c_str());
  if (button == SDL_CONTROLLER_BUTTON_INVALID) {
    throw StepError{"unknown pad step '" + name +
                    "' (attach, detach, stick, or a button: a, b, start, leftshoulder, ...)"};
  }
  pad.action = PadAction::Button;
  pad.button = static_cast<int>(button);
  return pad;
}

ScriptAction ParseAction(const json& step) {
  // A new action needs its name here, in the allowed keys and in the message below, and a branch
  // of its own before the final 'quit' case.
  static const char* actions[] = {"press", "touch", "drag",  "twist", "select", "type",
                                  "key",   "pad",   "focus", "dump",  "quit"};
  const char* found = nullptr;
  for (const char* action : actions) {
    if (step.contains(action)) {
      // The search goes on after the first hit so that a step with two actions is refused instead
      // of one being picked by the order of this list.
      if (found) throw StepError{fmt::format("a step holds one action, found '{}' and '{}'", found, action)};
      found = action;
    }
  }
  if (!found)
    throw StepError{"unknown step: none of press, touch, drag, twist, select, type, key, pad, focus, dump, quit"};
  for (const auto& item : step.items()) {
    const std::string& key = item.key();
    // One list serves all actions: it catches misspelt keys such as "second", but a known key that
    // the action does not use, say 'seconds' on a press, is accepted and ignored. Keys inside
    // 'drag' and 'twist' are not checked against it.
    static const char* allowed[] = {"t",     "press",   "touch", "id",   "world", "screen", "drag",
                                    "twist", "select",  "value", "type", "text",  "key",    "pad",
                                    "stick", "seconds", "focus", "dump", "quit"};
    if (std::none_of(std::begin(allowed), std::end(allowed), [&](const char* name) { return key == name; })) {
      throw StepError{"unknown key '" + key + "'"};
    }
  }
  // Copied to a string so that the comparisons below compare the text and not the pointers.
  std::string action = found;
  if (action == "press") return PressStep{RequireString(step, "press")};
  if (action == "touch") {
    return TouchStep{ParsePhase(RequireString(step, "touch")), RequireFinger(step),
                     ParsePoint(step, "world", "screen")};
  }
  if (action == "drag") {
    const json& drag = step.at("drag");
    if (!drag.is_object()) throw StepError{"'drag' must be an object"};
    DragStep result;
    // The id is optional here, with finger 0 as the default, while a touch step must name its
    // finger.
    result.fingerId = drag.contains("id") ? RequireFinger(drag) : 0;
    result.from = ParsePoint(drag, "from", "fromScreen");
    result.to = ParsePoint(drag, "to", "toScreen");
    result.seconds = RequireDuration(drag);
    return result;
  }
  if (action == "twist") {
    const json& twist = step.at("twist");
    if (!twist.is_object()) throw StepError{"'twist' must be an object"};
    double degrees = RequireNumber(twist, "degrees");
    if (degrees < -3600 || degrees > 3600) throw StepError{"'degrees' must lie between -3600 and 3600"};
    return TwistStep{degrees, RequireDuration(twist)};
  }
  if (action == "select") {
    double value = RequireNumber(step, "value");
    if (value != static_cast<int>(value)) throw StepError{"'value' must be a whole number"};
    return SelectStep{RequireString(step, "select"), static_cast<int>(value)};
  }
  if (action == "type") return TypeStep{RequireString(step, "type"), RequireString(step, "text")};
  if (action == "key") return ParseKey(step);
  if (action == "pad") return ParsePad(step);
  if (action == "focus") {
    const std::string focus = RequireString(step, "focus");
    if (focus != "lost" && focus != "gained") throw StepError{"'focus' must be \"lost\" or \"gained\""};
    return FocusStep{focus == "gained"};
  }
  if (action == "dump") return DumpStep{RequireString(step, "dump")};
  // Only 'quit' can be left at this point. False is refused, so that a step cannot look like a
  // quit and mean none.
  if (!step.at("quit").is_boolean() || !step.at("quit").get<bool>()) throw StepError{"'quit' must be true"};
  return QuitStep{};
}

}  // namespace

Result<std::vector<ScriptStep>> ParseScript(const std::string& jsonText) {
  json document = json::parse(jsonText, nullptr, false);
  if (document.is_discarded()) return Error{"script: the file is not JSON"};
  if (!document.is_array()) return Error{"script: the file must hold a JSON array of steps"};
  std::vector<ScriptStep> steps;
  for (std::size_t index = 0; index < document.size(); ++index) {
    const json& step = document[index];
    try {
      if (!step.is_object()) throw StepError{"a step must be an object"};
      double t = RequireNumber(step, "t");
      if (t < 0 || t > 86400) throw StepError{"'t' must lie between 0 and 86400"};
      // The index is the zero-based place in the file, the same number the error messages give.
      steps.push_back({t, static_cast<int>(index), ParseAction(step)});
    } catch (const StepError& error) {
      return Error{fmt::format("script: step {}: {}", index, error.message)};
    } catch (const json::exception& error) {
      // Catches what the JSON library throws while a step is read, so its failures name the step
      // too.
      return Error{fmt::format("script: step {}: {}", index, error.what())};
    }
  }
  // The sort must be stable, since a touch may begin and move at the same `t`. Steps at 2, 1 and 1
  // come out with indexes 1, 2, 0.
  std::stable_sort(steps.begin(), steps.end(), [](const ScriptStep& a, const ScriptStep& b) { return a.t < b.t; });
  return steps;
}

// An empty file opens well and reaches ParseScript as empty text, which is reported as not being
// JSON.
Result<std::vector<ScriptStep>> LoadScript(const std::string& path) {
  std::ifstream file(path);
  if (!file) return Error{"script: cannot read " + path};
  std::stringstream text;
  text << file.rdbuf();
  return ParseScript(text.str());
}

}  // namespace bq

#include "engine/runner/InputRecorder.h"

#include <SDL_gamecontroller.h>
#include <SDL_keyboard.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "engine/World.h"
#include "engine/graphics/Input.h"

namespace bq {

std::int64_t FrameCount(const FrameRuns& runs) {
  std::int64_t count = 0;
  for (const auto& run : runs) count += run.second;
  return count;
}
namespace {

const char* PhaseName(TouchPhase phase) {
  switch (phase) {
    case TouchPhase::Began: return "began";
    case TouchPhase::Moved: return "moved";
    case TouchPhase::Ended: return "ended";
    case TouchPhase::Canceled: return "canceled";
    case TouchPhase::Stationary: return "stationary";
  }
  return "canceled";
}

}  // namespace

double ShortestFloat(float value) {
  // fmt gives the shortest text that reads back as this float.
  const std::string text = fmt::format("{}", value);
  return std::strtod(text.c_str(), nullptr);
}

void InputRecorder::BeginFrame() {
  const Input* input = world_.TryGet<Input>();
  if (!input) return;
  for (const Touch& touch : input->touches()) {
    // A finger that stays where it was needs no step: the touch list keeps it Stationary.
    if (touch.phase == TouchPhase::Stationary) continue;
    Keep({{"t", frameStart_},
          {"touch", PhaseName(touch.phase)},
          {"id", touch.fingerId},
          {"screen", {ShortestFloat(touch.position.x), ShortestFloat(touch.position.y)}}});
  }
  for (auto [key, down] : input->KeyChanges()) {
    if (down) {
      if (heldKeys_.contains(key)) continue;
      heldKeys_[key] = {frameStart_, steps_.size()};
      Keep({{"t", frameStart_}, {"key", SDL_GetKeyName(key)}});
      continue;
    }
    auto held = heldKeys_.find(key);
    if (held == heldKeys_.end()) continue;
    LetGo(held->second);
    heldKeys_.erase(held);
  }
  RecordPads(*input);
}

void InputRecorder::RecordPads(const Input& input) {
  // The stick's events come one per axis: only where it rests at the end of the frame counts.
  std::optional<Vec2> stick;
  for (const PadChange& change : input.PadChanges()) {
    switch (change.kind) {
      case PadChange::Kind::Attached:
        // Playback has one pad: a second one plugged in adds nothing.
        if (!padAttached_) Keep({{"t", frameStart_}, {"pad", "attach"}});
        padAttached_ = true;
        break;
      case PadChange::Kind::Detached:
        // Unplugging the last pad lets go of all it held.
        if (!padAttached_ || input.GamepadCount() > 0) break;
        for (const auto& [button, held] : heldButtons_) LetGo(held);
        heldButtons_.clear();
        if (heldStick_) LetGo(*heldStick_);
        heldStick_.reset();
        stick_ = {};
        stick.reset();
        Keep({{"t", frameStart_}, {"pad", "detach"}});
        padAttached_ = false;
        break;
      case PadChange::Kind::ButtonDown: {
        const char* name = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(change.button));
        if (!padAttached_ || name == nullptr || heldButtons_.contains(change.button)) break;
        heldButtons_[change.button] = {frameStart_, steps_.size()};
        Keep({{"t", frameStart_}, {"pad", name}});
        break;
      }
      case PadChange::Kind::ButtonUp: {
        auto held = heldButtons_.find(change.button);
        if (held == heldButtons_.end()) break;
        LetGo(held->second);
        heldButtons_.erase(held);
        break;
      }
      case PadChange::Kind::Stick:
        if (padAttached_) stick = change.stick;
        break;
    }
  }
  if (stick) MoveStick(*stick);
}

void InputRecorder::MoveStick(Vec2 position) {
  if (position.x == stick_.x && position.y == stick_.y) return;
  stick_ = position;
  // Playback lets the stick go back to the middle when a step's seconds are up, and a step due
  // in that same frame pushes it on at once: one step for each position it rested in.
  if (heldStick_) LetGo(*heldStick_);
  heldStick_.reset();
  if (position.x == 0 && position.y == 0) return;
  heldStick_ = Held{frameStart_, steps_.size()};
  Keep({{"t", frameStart_}, {"pad", "stick"}, {"stick", {ShortestFloat(position.x), ShortestFloat(position.y)}}});
}

void InputRecorder::LetGo(const Held& held) {
  if (frameStart_ <= held.downTime) return;
  nlohmann::json step = nlohmann::json::parse(steps_[held.index]);
  step["seconds"] = frameStart_ - held.downTime;
  steps_[held.index] = step.dump();
}

void InputRecorder::OnApplicationFocus(bool focused) {
  Keep({{"t", frameStart_}, {"focus", focused ? "gained" : "lost"}});
}

void InputRecorder::EndFrame() {
  const float seconds = world_.time.unscaledDeltaTime;
  if (!frames_.empty() && frames_.back().first == seconds) {
    ++frames_.back().second;
  } else {
    frames_.emplace_back(seconds, 1);
  }
  frameStart_ = world_.time.unscaledTime;
}

void InputRecorder::Note(nlohmann::json step) {
  step["t"] = frameStart_;
  Keep(step);
}

void InputRecorder::Keep(const nlohmann::json& step) { steps_.push_back(step.dump()); }

nlohmann::json InputRecorder::Steps() const {
  nlohmann::json steps = nlohmann::json::array();
  for (const std::string& text : steps_) steps.push_back(nlohmann::json::parse(text));
  auto stillHeld = [&](const Held& held) { steps[held.index]["seconds"] = frameStart_ - held.downTime; };
  for (const auto& [key, held] : heldKeys_) stillHeld(held);
  for (const auto& [button, held] : heldButtons_) stillHeld(held);
  if (heldStick_) stillHeld(*heldStick_);
  // Steps noted between frames come after the touches of the frame before; equal times keep
  // their order.
  std::stable_sort(steps.begin(), steps.end(), [](const nlohmann::json& a, const nlohmann::json& b) {
    return a["t"].get<double>() < b["t"].get<double>();
  });
  return steps;
}

}  // namespace bq

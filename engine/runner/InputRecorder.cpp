#include "engine/runner/InputRecorder.h"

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
      const std::string name = SDL_GetKeyName(key);
      heldKeys_[key] = {frameStart_, steps_.size(), name};
      Keep({{"t", frameStart_}, {"key", name}});
      continue;
    }
    auto held = heldKeys_.find(key);
    if (held == heldKeys_.end()) continue;
    // Let go in the same frame it went down: a tap, which the player lets go the next frame.
    const HeldKey& released = held->second;
    if (frameStart_ > released.downTime) {
      steps_[released.index] =
          nlohmann::json{{"t", released.downTime}, {"key", released.name}, {"seconds", frameStart_ - released.downTime}}
              .dump();
    }
    heldKeys_.erase(held);
  }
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
  for (const auto& [key, held] : heldKeys_) steps[held.index]["seconds"] = frameStart_ - held.downTime;
  // Steps noted between frames come after the touches of the frame before; equal times keep
  // their order.
  std::stable_sort(steps.begin(), steps.end(), [](const nlohmann::json& a, const nlohmann::json& b) {
    return a["t"].get<double>() < b["t"].get<double>();
  });
  return steps;
}

}  // namespace bq

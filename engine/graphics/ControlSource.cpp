/*
 * Merges button presses, held buttons and stick positions of several devices into one Controls
 * record per call of Advance. Press and Release keep the held set, while each new press also goes
 * into a queue that Advance reads and then empties. Sticks are shaped when they are set, so
 * movement and menu navigation both work on values with the dead zone already removed.
 */
#include "engine/graphics/ControlSource.h"

#include <algorithm>
#include <cmath>

namespace bq {
namespace {

bool StickPoints(Vec2 stick, NavDirection direction) {
  float threshold = ControlSource::STICK_NAVIGATE_THRESHOLD;
  switch (direction) {
    case NavDirection::Up: return stick.y >= threshold;
    case NavDirection::Down: return stick.y <= -threshold;
    case NavDirection::Left: return stick.x <= -threshold;
    case NavDirection::Right: return stick.x >= threshold;
  }
  return false;
}

// The dead zone is cut out and the rest rescaled, so that a stick just past it starts slowly.
float ShapeAxis(float value) {
  value = std::clamp(value, -1.0f, 1.0f);
  float size = std::abs(value);
  if (size < ControlSource::STICK_DEAD_ZONE) return 0;
  // With a dead zone of 0.25, a raw 0.625 becomes 0.5 and a full 1 stays 1.
  float shaped = (size - ControlSource::STICK_DEAD_ZONE) / (1 - ControlSource::STICK_DEAD_ZONE);
  return value < 0 ? -shaped : shaped;
}

}  // namespace

ControlButton ButtonOf(NavDirection direction) {
  switch (direction) {
    case NavDirection::Up: return ControlButton::Up;
    case NavDirection::Down: return ControlButton::Down;
    case NavDirection::Left: return ControlButton::Left;
    case NavDirection::Right: return ControlButton::Right;
  }
  return ControlButton::Up;
}

const char* NavDirectionName(NavDirection direction) {
  switch (direction) {
    case NavDirection::Up: return "up";
    case NavDirection::Down: return "down";
    case NavDirection::Left: return "left";
    case NavDirection::Right: return "right";
  }
  return "?";
}

bool Controls::Navigated(NavDirection direction) const {
  return std::find(navigate.begin(), navigate.end(), direction) != navigate.end();
}

void ControlSource::Press(int device, ControlButton button) {
  // Devices count separately, so the same button on a second device is a new press.
  if (!held_.insert({device, button}).second) return;
  pressed_.push_back({device, button});
}

void ControlSource::Release(int device, ControlButton button) { held_.erase({device, button}); }

void ControlSource::SetStick(int device, Vec2 position) {
  Vec2 shaped{ShapeAxis(position.x), ShapeAxis(position.y)};
  if (shaped.x == 0 && shaped.y == 0) {
    sticks_.erase(device);
  } else {
    sticks_[device] = shaped;
  }
}

void ControlSource::ReleaseDevice(int device) {
  // Presses already queued stay in pressed_ and still count in the next Advance.
  std::erase_if(held_, [device](const Held& held) { return held.device == device; });
  sticks_.erase(device);
}

bool ControlSource::IsHeld(ControlButton button) const {
  return std::any_of(held_.begin(), held_.end(), [button](const Held& held) { return held.button == button; });
}

bool ControlSource::DirectionHeld(NavDirection direction) const {
  if (IsHeld(ButtonOf(direction))) return true;
  return std::any_of(sticks_.begin(), sticks_.end(),
                     [direction](const auto& stick) { return StickPoints(stick.second, direction); });
}

Controls ControlSource::Advance(double now) {
  Controls controls;
  Vec2 move;
  if (IsHeld(ControlButton::Left)) move.x -= 1;
  if (IsHeld(ControlButton::Right)) move.x += 1;
  if (IsHeld(ControlButton::Down)) move.y -= 1;
  if (IsHeld(ControlButton::Up)) move.y += 1;
  for (const auto& [device, stick] : sticks_) move = move + stick;
  float length = std::sqrt(move.SqrMagnitude());
  // Up and Right together sum to (1, 1) and are scaled to about (0.71, 0.71); shorter sums keep
  // their length, so a light push stays slow.
  if (length > 1) move = move * (1.0f / length);
  controls.move = move;

  if (IsHeld(ControlButton::TurnLeft)) controls.turn += 1;
  if (IsHeld(ControlButton::TurnRight)) controls.turn -= 1;

  for (const Held& press : pressed_) {
    if (press.button == ControlButton::Confirm) {
      controls.confirm = true;
      if (press.device != KEYBOARD) controls.confirmByPad = true;
    }
    if (press.button == ControlButton::Back) controls.back = true;
    if (press.button == ControlButton::Start) controls.back = controls.start = true;
  }
  for (NavDirection direction : NAV_DIRECTIONS) {
    bool pressedNow = std::any_of(pressed_.begin(), pressed_.end(),
                                  [direction](const Held& press) { return press.button == ButtonOf(direction); });
    auto found = repeat_.find(direction);
    if (!DirectionHeld(direction)) {
      // A tap that went down and up between two frames still moves once.
      if (pressedNow) controls.navigate.push_back(direction);
      repeat_.erase(direction);
      continue;
    }
    // A new press fires at once and restarts the delay, even when another device already holds the
    // direction.
    if (found == repeat_.end() || pressedNow) {
      controls.navigate.push_back(direction);
      // Equal times mark a direction that has not repeated yet, which selects the longer delay
      // below.
      repeat_[direction] = {now, now};
      continue;
    }
    auto& [since, last] = found->second;
    // Held from 10.0, it fires again at 10.4, then 10.52, then 10.64 if frames fall on those
    // times.
    double next = last == since ? since + REPEAT_DELAY_SECONDS : last + REPEAT_INTERVAL_SECONDS;
    // The tiny allowance keeps rounding in the sums from pushing a due repeat to the next frame.
    if (now + 1e-9 >= next) {
      controls.navigate.push_back(direction);
      // Counting from the actual time gives one repeat after a long frame, not a burst to catch
      // up.
      last = now;
    }
  }
  // Cleared last, because both the button loop and the navigation loop read the queue.
  pressed_.clear();
  return controls;
}

}  // namespace bq

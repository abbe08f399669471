#pragma once
// The keyboard and game pads as one set of controls: what the player holds and presses on every
// device, turned each frame into a Controls record. Free of SDL so it can be tested on its own;
// Input maps keys and pad buttons onto ControlButton (see Input.h for the mapping).
//
//   move      held direction buttons and the left stick, summed over devices, at most 1 long
//   turn      held turn buttons: +1 counter-clockwise, -1 clockwise, 0 both or none
//   confirm   a confirm press this frame
//   back      a back press this frame (a pad's Start counts as back too)
//   start     a pad's Start press this frame (what closes the on-screen keyboard, where B deletes)
//   confirmByPad  the confirm press came from a pad, not the keyboard
//   navigate  direction presses this frame for menus: a press, then while still held a repeat
//             after REPEAT_DELAY_SECONDS and every REPEAT_INTERVAL_SECONDS after that; the stick
//             counts as a direction held while pushed past STICK_NAVIGATE_THRESHOLD.
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "engine/Math.h"

namespace bq {

enum class ControlButton { Up, Down, Left, Right, TurnLeft, TurnRight, Confirm, Back, Start };
enum class NavDirection { Up, Down, Left, Right };
// The four directions, in the order navigation tries them.
inline constexpr NavDirection NAV_DIRECTIONS[] = {NavDirection::Up, NavDirection::Down, NavDirection::Left,
                                                  NavDirection::Right};
// The button that moves the focus in `direction` (the d-pad's, or the arrow key's).
ControlButton ButtonOf(NavDirection direction);
const char* NavDirectionName(NavDirection direction);

struct Controls {
  Vec2 move;
  float turn = 0;
  bool confirm = false;
  bool back = false;
  bool start = false;
  bool confirmByPad = false;
  std::vector<NavDirection> navigate;

  bool Navigated(NavDirection direction) const;
};

class ControlSource {
 public:
  static constexpr float STICK_DEAD_ZONE = 0.25f;
  static constexpr float STICK_NAVIGATE_THRESHOLD = 0.6f;
  static constexpr double REPEAT_DELAY_SECONDS = 0.4;
  static constexpr double REPEAT_INTERVAL_SECONDS = 0.12;
  // The device id of the keyboard; pads use their own (SDL's joystick instance ids + 1).
  static constexpr int KEYBOARD = 0;

  // A press of a button already held on that device (a key repeat) is ignored.
  void Press(int device, ControlButton button);
  void Release(int device, ControlButton button);
  // Raw stick position, each axis -1..1 (x right, y up); the dead zone is applied here.
  void SetStick(int device, Vec2 position);
  // Everything the device holds is let go (a pad unplugged, the window losing the keyboard).
  void ReleaseDevice(int device);

  // This frame's controls; `now` in unscaled seconds. Presses made since the last call count in
  // this frame even when already released.
  Controls Advance(double now);

  bool IsHeld(ControlButton button) const;

 private:
  struct Held {
    int device;
    ControlButton button;
    auto operator<=>(const Held&) const = default;
  };
  bool DirectionHeld(NavDirection direction) const;

  std::set<Held> held_;
  std::map<int, Vec2> sticks_;
  std::vector<Held> pressed_;  // since the last Advance
  // Per navigation direction: when it started being held and when it last fired.
  std::map<NavDirection, std::pair<double, double>> repeat_;
};

}  // namespace bq

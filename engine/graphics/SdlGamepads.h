#pragma once
// The game pads SDL knows, opened as SDL_GameController (the standard pad layout whatever the
// make), and their events turned into ControlSource presses:
//   d-pad        directions          left stick   move (and directions past the threshold)
//   shoulders    turn left / right   A            confirm
//   B, Back      back                Start        back (pauses a match, leaves a dialog), and
//                                    start (closes the on-screen keyboard)
// Hot-plug: a pad added is opened, a pad removed is closed and everything it held let go.
// What the open pads did is also kept as PadChanges, for a recording of the run.
union SDL_Event;
struct _SDL_GameController;

#include <map>
#include <vector>

#include "engine/Math.h"

namespace bq {

class ControlSource;

// One thing an open pad did, in SDL's terms.
struct PadChange {
  enum class Kind { Attached, Detached, ButtonDown, ButtonUp, Stick };
  Kind kind = Kind::Attached;
  int button = -1;  // SDL_GameControllerButton, for ButtonDown and ButtonUp
  Vec2 stick;       // the left stick, each axis -1..1, y up, for Stick
};

class SdlGamepads {
 public:
  explicit SdlGamepads(ControlSource& controls) : controls_(controls) {}
  ~SdlGamepads();
  SdlGamepads(const SdlGamepads&) = delete;
  SdlGamepads& operator=(const SdlGamepads&) = delete;

  // Starts SDL's game controller subsystem and opens the pads present; false (and an error line)
  // when SDL cannot.
  bool Start();
  bool IsStarted() const { return started_; }
  int OpenCount() const { return static_cast<int>(open_.size()); }

  // True when the event was a pad's (taken here).
  bool HandleEvent(const SDL_Event& event);
  // The changes since the last call, in order.
  std::vector<PadChange> TakeChanges();

 private:
  void Open(int deviceIndex);
  void Close(int instanceId);

  ControlSource& controls_;
  bool started_ = false;
  std::map<int, _SDL_GameController*> open_;  // joystick instance id -> controller
  std::vector<PadChange> changes_;
};

}  // namespace bq

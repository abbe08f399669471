#pragma once
// Plays a parsed script into a world: before each frame, Advance() runs the steps whose time
// has come (touches are injected into Input, presses go through the UI toolkit's real hit test,
// dumps print one JSON line), and keeps drags and twists moving frame by frame. Keys go to Input
// as SDL key events; pad steps work a VirtualPad (started with the first "attach"), and a held
// key, button or stick is let go when its seconds are up (at the earliest the next frame).
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/runner/Script.h"
#include "engine/runner/VirtualPad.h"

namespace bq {

class World;

class ScriptPlayer {
 public:
  // Dump lines go to `out` (standard output for the program).
  ScriptPlayer(World& world, std::vector<ScriptStep> steps, std::FILE* out = stdout);

  // Runs what is due at the world's current unscaled time; call once before every frame.
  void Advance();
  bool QuitRequested() const { return quit_; }
  // Every step has run and no gesture is moving.
  bool Finished() const;

  // The state dump of DESIGN.md's runner contract, as one JSON line (without the newline).
  static std::string DumpLine(World& world, const std::string& label);

 private:
  // A drag or a twist in progress: fingers moved every frame between a start and an end time.
  struct Gesture {
    enum class Kind { Drag, Twist, Key, PadButton, PadStick } kind = Kind::Drag;
    double start = 0;
    double seconds = 0;
    int fingerId = 0;
    Vec2 from;
    Vec2 to;
    double degrees = 0;
    bool ownsPivotFinger = false;  // a twist that had to put finger 0 down itself
    Vec2 pivot;
    int code = 0;  // the key or the pad button held
    bool ended = false;
  };

  void Run(const ScriptStep& step);
  void MoveGestures(double now);
  void RunPad(const ScriptStep& step, const PadStep& pad);
  void SendKey(int keycode, bool down);
  // Presses, selections and typing act on the UI toolkit past Input: a recording of the run
  // (InputRecorder) is told of them.
  void NoteForRecording(nlohmann::json step);
  Vec2 ToScreen(const ScriptPoint& point) const;
  Vec2 FingerPosition(int fingerId, Vec2 fallback) const;

  World& world_;
  std::vector<ScriptStep> steps_;
  std::size_t next_ = 0;
  std::FILE* out_;
  bool quit_ = false;
  std::vector<Gesture> gestures_;
  VirtualPad pad_;
};

}  // namespace bq

#pragma once
// Records a run's input as script steps (engine/runner/Script.h), so that the run can be played
// again exactly: every frame's length, every touch as Input saw it (began, moved, ended or
// canceled, at its screen point), every key held with its seconds, the game pads as one pad
// (plugged in when the first is seen, out when the last is gone, each button held with its
// seconds, the left stick at each position it stayed in), the window losing and regaining the
// player's attention, and the steps a script ran past Input (presses, selections, typing), which
// the ScriptPlayer notes here. A step's time is
// the unscaled time before its frame, as the ScriptPlayer runs it, so the same frames with the
// same steps give the same touch list frame by frame.
//
// Add it after Input: its BeginFrame reads the touch list Input has just made.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/EngineSystem.h"
#include "engine/Math.h"

namespace bq {

class World;
class Input;

// The float as the shortest decimal that reads back as the same float: a recording is kept in
// JSON, whose numbers are doubles, and a float widened to a double would print 17 digits.
double ShortestFloat(float value);

// Frame lengths, run-length coded: {seconds, count} pairs in frame order.
using FrameRuns = std::vector<std::pair<float, std::int64_t>>;
// How many frames the runs hold.
std::int64_t FrameCount(const FrameRuns& runs);

class InputRecorder : public EngineSystem {
 public:
  explicit InputRecorder(World& world) : world_(world) {}

  void BeginFrame() override;
  void EndFrame() override;
  void OnApplicationFocus(bool focused) override;

  // A step that does not go through Input, run now (before the coming frame).
  void Note(nlohmann::json step);

  // The steps so far, in time order; keys still held are given the seconds they have been held.
  nlohmann::json Steps() const;
  const FrameRuns& Frames() const { return frames_; }

 private:
  World& world_;
  double frameStart_ = 0;
  // Each step as its JSON text: a long run keeps thousands, and a text is a tenth of a parsed
  // object's memory. A key still held has its step written again once it is let go.
  void Keep(const nlohmann::json& step);
  // A step that lasts until let go (a key, a pad button, the stick): its "seconds" are written
  // once it is let go (none when let go in the frame it began: a tap, which playback lets go the
  // next frame), or by Steps() while still held.
  struct Held {
    double downTime = 0;
    std::size_t index = 0;  // its place in steps_
  };
  void LetGo(const Held& held);
  void RecordPads(const Input& input);
  void MoveStick(Vec2 position);

  std::vector<std::string> steps_;
  std::map<int, Held> heldKeys_;  // by SDL_Keycode
  bool padAttached_ = false;
  std::map<int, Held> heldButtons_;  // by SDL_GameControllerButton
  std::optional<Held> heldStick_;
  Vec2 stick_;
  FrameRuns frames_;
};

}  // namespace bq

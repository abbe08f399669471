#pragma once
// The window's controls of a replay played from the replay screen: at 1x, at 2x, or paused and
// stepped a frame at a time, and back to the game. The player's keys, mouse and pads go to these
// controls only (Graphics' event filter, and their own poll while the replay is paused), so the
// replayed world sees nothing but its recording and plays as it was recorded. A band at the foot
// of the screen says the speed and the keys:
//   1, 2 or X (pad): 1x, 2x          Space or A: pause / go on
//   Right arrow, period or the right shoulder: one frame (pauses first)
//   Esc, Backspace or B: back to the game
// The replayed world's own focus and pause stay its recording's: the window's focus changes go
// to the controls too.
#include <cstdint>
#include <map>
#include <string>

#include "engine/ui/TextSprite.h"

union SDL_Event;

namespace bq {

class World;
class Painter;

class PlaybackControls {
 public:
  enum class Mode { Normal, Double, Paused };

  // `locale`: the player's language (the replayed world speaks the one it was recorded in).
  PlaybackControls(World& world, const std::string& locale);
  ~PlaybackControls();
  PlaybackControls(const PlaybackControls&) = delete;
  PlaybackControls& operator=(const PlaybackControls&) = delete;

  // While no frame runs (paused, or at the end): the window's events, read here.
  void PollIdle();
  // Whether a frame is to be played now: always at 1x and 2x; paused, once per step asked for.
  bool TakeFrame();
  // Wall-clock seconds a frame of `seconds` takes at the current speed.
  double PacedSeconds(double seconds) const { return mode_ == Mode::Double ? seconds / 2 : seconds; }
  // Whether the pacing must start over (after a pause or a change of speed): read once.
  bool TakePaceRestart();
  bool BackRequested() const { return back_; }
  bool QuitRequested() const { return quit_; }
  void SetEnded() { ended_ = true; }
  Mode mode() const { return mode_; }
  // What the band says of the speed now, in the player's language.
  const std::string& StatusText() const;

  // Handles one event of the player's; true when it was the player's input (taken from the world).
  bool HandleEvent(const SDL_Event& event);

 private:
  void SetMode(Mode mode);
  void Draw(Painter& painter);

  World& world_;
  int drawer_ = 0;
  Mode mode_ = Mode::Normal;
  std::int64_t steps_ = 0;
  bool paceRestart_ = false;
  bool back_ = false;
  bool quit_ = false;
  bool ended_ = false;
  // The band's texts in the player's language, by key.
  std::map<std::string, std::string, std::less<>> texts_;
  std::string noText_;
  TextSprite status_;
  TextSprite hint_;
};

}  // namespace bq

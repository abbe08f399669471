#pragma once
// A window's frame lengths on a fixed grid: the wall clock's elapsed time counted in whole ticks
// of 1/240 s (which divides the common refresh rates 60, 120 and 240 Hz), the remainder carried
// into the next frame. At a steady refresh rate every frame has the same length, so a recording
// of the run (InputRecorder) keeps a handful of frame runs instead of one length per frame, and
// the game's clock still follows the wall clock to within a tick. A frame shorter than a tick
// (a display faster than 240 Hz) is a frame of no time: it draws, and its time goes to the next.
#include <cstdint>

namespace bq {

class FrameTicks {
 public:
  static constexpr int TICKS_PER_SECOND = 240;
  // A frame after a stall (a dragged window, a debugger) counts at most a tenth of a second.
  static constexpr std::int64_t MAX_TICKS = TICKS_PER_SECOND / 10;

  // The next frame's length in seconds, a whole number of ticks; `elapsedSeconds` is the wall
  // clock's time since the first frame.
  float NextFrame(double elapsedSeconds);

 private:
  std::int64_t counted_ = 0;  // ticks handed out so far
  std::int64_t dropped_ = 0;  // ticks of stalls beyond the cap, never handed out
};

}  // namespace bq

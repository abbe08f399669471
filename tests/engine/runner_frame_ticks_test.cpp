// A window's frames on the 1/240 s grid: a steady display gives frames of one length (a single
// run in a recording) whatever its clock's jitter, the game's clock keeps up with the wall clock,
// a stall counts a tenth of a second at most and is not paid back, and a display faster than
// the grid draws frames of no time.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "engine/runner/FrameTicks.h"

namespace bq {
namespace {

struct Played {
  std::vector<float> frames;
  double total = 0;
};

Played Play(const std::vector<double>& wallTimes) {
  FrameTicks ticks;
  Played played;
  for (double wall : wallTimes) {
    played.frames.push_back(ticks.NextFrame(wall));
    played.total += played.frames.back();
  }
  return played;
}

TEST(FrameTicks, ASteadyDisplayGivesFramesOfOneLength) {
  struct Case {
    double hertz;
    float frame;
  };
  for (const Case c : {Case{60, 4.0f / 240}, Case{120, 2.0f / 240}, Case{240, 1.0f / 240}}) {
    SCOPED_TRACE(c.hertz);
    std::vector<double> wall;
    // Vsync wakes the loop a little late or early each time: +-1 ms of jitter around each frame
    // boundary (the first frame's wall time is a frame in).
    for (int frame = 1; frame <= 600; ++frame) wall.push_back(frame / c.hertz + 0.0002 + ((frame * 7919) % 9) * 0.0001);
    Played played = Play(wall);
    std::set<float> lengths(played.frames.begin(), played.frames.end());
    EXPECT_EQ(lengths, std::set<float>{c.frame});
    EXPECT_NEAR(played.total, wall.back(), 1.0 / FrameTicks::TICKS_PER_SECOND);
  }
}

TEST(FrameTicks, AStallCountsATenthOfASecondAndIsNotPaidBack) {
  // Half a millisecond past each frame's boundary, as a loop woken by vsync is.
  constexpr double LATE = 0.0005;
  Played played = Play({1 / 60.0 + LATE, 2 / 60.0 + LATE, 2 / 60.0 + 2.0 + LATE, 3 / 60.0 + 2.0 + LATE});
  EXPECT_FLOAT_EQ(played.frames[2], 0.1f);
  EXPECT_FLOAT_EQ(played.frames[3], 4.0f / 240) << "the frame after the stall is a normal one";
}

TEST(FrameTicks, ADisplayFasterThanTheGridDrawsFramesOfNoTime) {
  std::vector<double> wall;
  for (int frame = 1; frame <= 500; ++frame) wall.push_back(frame / 500.0);
  Played played = Play(wall);
  int empty = 0;
  for (float frame : played.frames) {
    EXPECT_TRUE(frame == 0 || frame == 1.0f / 240) << frame;
    if (frame == 0) ++empty;
  }
  EXPECT_GT(empty, 200);
  EXPECT_NEAR(played.total, 1.0, 1.0 / FrameTicks::TICKS_PER_SECOND);
}

}  // namespace
}  // namespace bq

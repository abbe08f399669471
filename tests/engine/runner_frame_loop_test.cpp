// The program's frame loop: frames until one says stop, then the finish step once, after the
// last frame and before the loop hands control back.
#include <gtest/gtest.h>

#include <string>

#include "engine/runner/FrameLoop.h"

namespace bq {
namespace {

TEST(FrameLoop, RunsFramesUntilOneStopsThenFinishesOnce) {
  for (int stopAt : {1, 2, 5}) {
    SCOPED_TRACE(stopAt);
    std::string trace;
    int frames = 0;
    RunFrameLoop(
        [&] {
          ++frames;
          trace += 'f';
          return frames < stopAt;
        },
        [&] { trace += 'F'; });
    EXPECT_EQ(trace, std::string(static_cast<std::size_t>(stopAt), 'f') + "F")
        << "every frame up to the stopping one, then finish once";
  }
}

}  // namespace
}  // namespace bq

// Smoothing of remote object poses: interpolation between received poses, robustness to
// jitter, stale samples and clock wrap, and angles taking the short way round.

#include <gtest/gtest.h>

#include "PoseSmoother.h"

namespace roomservice {
namespace {

Pose At(float y, float rotation = 0) { return Pose{Vec3{0, y, 0}, rotation}; }

TEST(PoseSmoother, WithoutSamplesShowsTheInitialPose) {
  PoseSmoother smoother(At(4));
  EXPECT_FLOAT_EQ(smoother.Evaluate(1000, 100).position.y, 4.0f);
}

TEST(PoseSmoother, InterpolatesBetweenPosesBehindTheSender) {
  PoseSmoother smoother(At(0));
  // Sent every 50 ms (sender clock 0, 50, ...), received 30 ms later.
  for (int index = 0; index <= 10; ++index)
    smoother.AddSample(static_cast<std::uint32_t>(index * 50), 10000 + index * 50 + 30, At(static_cast<float>(index)));
  // At local 10000 + 30 + 275 with a delay of 100: sender time 175, between 150 (3) and 200 (4).
  EXPECT_NEAR(smoother.Evaluate(10305, 100).position.y, 3.5f, 1e-4f);
  // Past the newest sample: hold it.
  EXPECT_FLOAT_EQ(smoother.Evaluate(20000, 100).position.y, 10.0f);
  // Before the oldest: the oldest.
  EXPECT_FLOAT_EQ(smoother.Evaluate(10000, 100).position.y, 0.0f);
}

TEST(PoseSmoother, UsesTheLeastDelayedSampleForTheClockOffset) {
  PoseSmoother smoother;
  smoother.AddSample(0, 1000, At(0));    // delayed 1000
  smoother.AddSample(100, 1020, At(1));  // delayed 920: the best seen
  smoother.AddSample(200, 1300, At(2));  // delayed 1100 (jitter)
  // Offset 920: local 1170 with delay 100 is sender time 150, half way from 1 to 2.
  EXPECT_NEAR(smoother.Evaluate(1170, 100).position.y, 1.5f, 1e-4f);
}

TEST(PoseSmoother, IgnoresStaleOrRepeatedSamples) {
  PoseSmoother smoother;
  smoother.AddSample(100, 200, At(1));
  smoother.AddSample(200, 300, At(2));
  smoother.AddSample(150, 310, At(99));  // older than the newest: dropped
  smoother.AddSample(200, 320, At(98));  // repeated time: dropped
  EXPECT_FLOAT_EQ(smoother.Latest().position.y, 2.0f);
  EXPECT_NEAR(smoother.Evaluate(300, 50).position.y, 1.5f, 1e-4f);
}

TEST(PoseSmoother, FollowsTheSenderClockAcrossItsWrap) {
  PoseSmoother smoother;
  const std::uint32_t nearEnd = 0xFFFFFFFFu - 20;
  smoother.AddSample(nearEnd, 5000, At(0));
  smoother.AddSample(nearEnd + 50, 5050, At(1));  // wraps to 29
  EXPECT_FLOAT_EQ(smoother.Latest().position.y, 1.0f);
  EXPECT_NEAR(smoother.Evaluate(5050, 25).position.y, 0.5f, 1e-4f);
}

struct AngleCase {
  float from, to, fraction, expected;
};

TEST(PoseSmoother, AnglesTakeTheShortWayRound) {
  for (const AngleCase& angle : {AngleCase{350, 10, 0.5f, 360}, AngleCase{10, 350, 0.5f, 0}, AngleCase{0, 90, 0.5f, 45},
                                 AngleCase{-170, 170, 0.5f, -180}, AngleCase{0, 720, 0.5f, 0}}) {
    EXPECT_NEAR(LerpDegrees(angle.from, angle.to, angle.fraction), angle.expected, 1e-3f)
        << angle.from << " -> " << angle.to;
  }
}

}  // namespace
}  // namespace roomservice

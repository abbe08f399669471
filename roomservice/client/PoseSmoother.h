#pragma once
// Smooths the poses of another player's object. Poses arrive 10 to 20 times a second over
// an unreliable channel, stamped with the sender's clock. The smoother plays them back a
// little in the past (the delay) and interpolates between the two poses around that
// moment, so motion looks continuous despite jitter and the odd lost pose. The offset
// between the two clocks is the smallest (receive - send) difference seen recently, i.e.
// the least-delayed sample. Times are milliseconds of a steady clock, given by the caller.

#include <cstdint>
#include <deque>

#include "roomservice/client/RoomClient.h"

namespace roomservice {

class PoseSmoother {
 public:
  explicit PoseSmoother(const Pose& initial = {}) : latest(initial) {}

  void AddSample(std::uint32_t sentAtMs, std::uint64_t receivedAtMs, const Pose& pose);
  // The pose to show at nowMs, delayMs behind the sender.
  Pose Evaluate(std::uint64_t nowMs, std::uint32_t delayMs) const;
  const Pose& Latest() const { return latest; }

 private:
  struct Sample {
    std::int64_t sentAtMs;  // unwrapped sender clock
    Pose pose;
  };
  static constexpr std::size_t MAX_SAMPLES = 32;

  std::deque<Sample> samples;
  std::deque<std::int64_t> offsets;  // receive - send of the samples kept
  std::uint32_t lastRawSentAtMs = 0;
  std::int64_t lastSentAtMs = 0;
  Pose latest;
};

// Interpolation of angles in degrees along the shorter way round.
float LerpDegrees(float from, float to, float fraction);

}  // namespace roomservice

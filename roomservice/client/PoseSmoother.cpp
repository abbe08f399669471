/*
 * Keeps a short history of one sender's timestamped poses and computes the pose for a moment
 * between them. AddSample stores poses in strictly rising send time, with each clock offset at the
 * same index of a second queue. Evaluate is read-only and relies on that order: it turns local
 * time into sender time, finds the two samples around it and blends them with Lerp.
 */
#include "roomservice/client/PoseSmoother.h"

#include <algorithm>
#include <cmath>

namespace roomservice {

namespace {
Pose Lerp(const Pose& from, const Pose& to, float fraction) {
  Pose pose;
  pose.position.x = from.position.x + (to.position.x - from.position.x) * fraction;
  pose.position.y = from.position.y + (to.position.y - from.position.y) * fraction;
  pose.position.z = from.position.z + (to.position.z - from.position.z) * fraction;
  pose.rotation = LerpDegrees(from.rotation, to.rotation, fraction);
  return pose;
}
}  // namespace

float LerpDegrees(float from, float to, float fraction) {
  float difference = std::fmod(to - from, 360.0f);
  // Folds the difference into -180 to 180: 350 to 10 gives -340, then 20, so halfway is 360, not
  // 180.
  if (difference > 180.0f) difference -= 360.0f;
  if (difference < -180.0f) difference += 360.0f;
  return from + difference * fraction;
}

// A raw stamp that goes from 4294967290 to 4 counts as 10 ms later, not as a jump back.
void PoseSmoother::AddSample(std::uint32_t sentAtMs, std::uint64_t receivedAtMs, const Pose& pose) {
  // The sender's clock is 32 bits of milliseconds; unwrap it by signed differences.
  const std::int64_t unwrapped = samples.empty() ? static_cast<std::int64_t>(sentAtMs)
                                                 : lastSentAtMs + static_cast<std::int32_t>(sentAtMs - lastRawSentAtMs);
  if (!samples.empty() && unwrapped <= samples.back().sentAtMs) return;  // stale or repeated
  lastRawSentAtMs = sentAtMs;
  lastSentAtMs = unwrapped;
  samples.push_back(Sample{unwrapped, pose});
  offsets.push_back(static_cast<std::int64_t>(receivedAtMs) - unwrapped);
  while (samples.size() > MAX_SAMPLES) {
    samples.pop_front();
    offsets.pop_front();
  }
  latest = pose;
}

Pose PoseSmoother::Evaluate(std::uint64_t nowMs, std::uint32_t delayMs) const {
  if (samples.empty()) return latest;
  const std::int64_t offset = *std::min_element(offsets.begin(), offsets.end());
  const std::int64_t playAt = static_cast<std::int64_t>(nowMs) - offset - static_cast<std::int64_t>(delayMs);
  // Outside the kept times the nearest end pose is held; nothing is extrapolated.
  if (playAt <= samples.front().sentAtMs) return samples.front().pose;
  if (playAt >= samples.back().sentAtMs) return samples.back().pose;
  for (std::size_t index = 1; index < samples.size(); ++index) {
    const Sample& after = samples[index];
    if (after.sentAtMs < playAt) continue;
    const Sample& before = samples[index - 1];
    // The divisor is at least 1, because AddSample refuses equal send times.
    const float fraction =
        static_cast<float>(playAt - before.sentAtMs) / static_cast<float>(after.sentAtMs - before.sentAtMs);
    return Lerp(before.pose, after.pose, fraction);
  }
  return samples.back().pose;
}

}  // namespace roomservice

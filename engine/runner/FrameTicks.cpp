#include "engine/runner/FrameTicks.h"

#include <algorithm>
#include <cmath>

namespace bq {

float FrameTicks::NextFrame(double elapsedSeconds) {
  const auto due = static_cast<std::int64_t>(std::floor(std::max(0.0, elapsedSeconds) * TICKS_PER_SECOND));
  const std::int64_t ticks = std::max<std::int64_t>(0, due - dropped_ - counted_);
  const std::int64_t given = std::min(ticks, MAX_TICKS);
  // The rest of a stall is dropped, not paid back by frames of the cap's length afterwards.
  dropped_ += ticks - given;
  counted_ += given;
  return static_cast<float>(static_cast<double>(given) / TICKS_PER_SECOND);
}

}  // namespace bq

#include "engine/Random.h"

namespace bq {

int Random::Range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  // Drawn by hand rather than with uniform_int_distribution, whose results differ between
  // standard libraries: the same seed must give the same game everywhere.
  std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - min);
  std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  std::uint64_t draw;
  do {
    draw = engine_();
  } while (draw >= limit);
  return static_cast<int>(min + static_cast<std::int64_t>(draw % span));
}

float Random::Range(float min, float max) {
  double unit = static_cast<double>(engine_() >> 11) * (1.0 / 9007199254740991.0);
  return static_cast<float>(min + (max - min) * unit);
}

}  // namespace bq

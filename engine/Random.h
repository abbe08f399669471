#pragma once
// The game's one source of random numbers. Seeded once (the --seed flag), so a run repeats
// exactly. Main thread only.
#include <cstdint>
#include <random>

namespace bq {

class Random {
 public:
  explicit Random(std::uint64_t seed = 1) : engine_(seed) {}
  void Seed(std::uint64_t seed) { engine_.seed(seed); }
  // An integer from min up to but not including max; min when the range is empty.
  int Range(int min, int maxExclusive);
  // A float from min to max, both included.
  float Range(float min, float max);
  // A float from 0 to 1.
  float Value() { return Range(0.0f, 1.0f); }

 private:
  std::mt19937_64 engine_;
};

}  // namespace bq

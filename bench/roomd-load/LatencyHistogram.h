#pragma once
// Relay latencies in 10-microsecond buckets up to one second (beyond: the last bucket).
// One per worker thread; merged at the end.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace roomd_load {

class LatencyHistogram {
 public:
  static constexpr std::uint64_t BUCKET_NS = 10'000;
  static constexpr std::size_t BUCKETS = 100'000;

  LatencyHistogram() : counts(BUCKETS, 0) {}

  void Add(std::uint64_t nanoseconds) {
    counts[std::min<std::size_t>(nanoseconds / BUCKET_NS, BUCKETS - 1)]++;
    maxNs = std::max(maxNs, nanoseconds);
    ++total;
  }
  void Merge(const LatencyHistogram& other) {
    for (std::size_t index = 0; index < BUCKETS; ++index) counts[index] += other.counts[index];
    maxNs = std::max(maxNs, other.maxNs);
    total += other.total;
  }
  // The upper edge of the bucket holding the given fraction of samples, in milliseconds.
  double PercentileMs(double fraction) const {
    if (total == 0) return 0;
    const std::uint64_t wanted = static_cast<std::uint64_t>(fraction * static_cast<double>(total));
    std::uint64_t seen = 0;
    for (std::size_t index = 0; index < BUCKETS; ++index) {
      seen += counts[index];
      if (seen > wanted) return static_cast<double>((index + 1) * BUCKET_NS) / 1e6;
    }
    return static_cast<double>(maxNs) / 1e6;
  }
  double MaxMs() const { return static_cast<double>(maxNs) / 1e6; }
  std::uint64_t Total() const { return total; }

 private:
  std::vector<std::uint64_t> counts;
  std::uint64_t maxNs = 0;
  std::uint64_t total = 0;
};

}  // namespace roomd_load

#pragma once
// Token bucket for the messages of one connection: `rate` per second sustained, `burst`
// at once. Time comes from the caller (milliseconds of a steady clock).

#include <algorithm>
#include <cstdint>

namespace roomservice::server {

class RateLimiter {
 public:
  RateLimiter(double rate, double burst, std::uint64_t nowMs)
      : rate(rate), burst(burst), tokens(burst), lastMs(nowMs) {}

  // Takes one token; false when the bucket is empty (the caller treats that as a flood).
  bool Take(std::uint64_t nowMs) {
    if (nowMs > lastMs) {
      tokens = std::min(burst, tokens + rate * static_cast<double>(nowMs - lastMs) / 1000.0);
      lastMs = nowMs;
    }
    if (tokens < 1.0) return false;
    tokens -= 1.0;
    return true;
  }

 private:
  double rate;
  double burst;
  double tokens;
  std::uint64_t lastMs;
};

}  // namespace roomservice::server

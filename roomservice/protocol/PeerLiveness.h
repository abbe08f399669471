#pragma once
// How both ends of a connection notice that the other has gone silent. ENet looks at a
// silent peer only when a resend falls due, and its resends back off (0.5, 1.5, 3.5, 7.5,
// 15.5 s after the last answer), so a 10 s time-out fired after 15 to 18 s. Each end instead
// drops a peer it has not heard from for the time-out itself, and pings a quiet peer a few
// times within it, so a live one is always heard in time.

#include <algorithm>
#include <cstdint>

namespace roomservice::protocol {

// ENet's own ping interval, the longest used.
inline constexpr std::uint32_t MAX_PING_INTERVAL_MS = 500;
inline constexpr std::uint32_t MIN_PING_INTERVAL_MS = 50;

// How often a quiet peer is pinged for a connection with this time-out.
constexpr std::uint32_t PingIntervalFor(std::uint32_t timeoutMs) {
  return std::clamp<std::uint32_t>(timeoutMs / 4, MIN_PING_INTERVAL_MS, MAX_PING_INTERVAL_MS);
}

}  // namespace roomservice::protocol

#pragma once
// Tickets that prove themselves: the user id and the expiry, signed with a key that every
// node of a region shares, so any node checks a ticket from any other without asking Redis.
//
//     <user id>.<expiry, Unix seconds>.<tag>
//
// The user id is the server's own form (32 lower-case hex digits, RandomHex(16)); the tag is
// HMAC-SHA256(key, "binquake-ticket\0" + user id + "." + expiry), cut to 120 bits and written
// as 20 base64url characters. Tickets travel in a field of at most 64 bytes
// (protocol::MAX_SECRET_BYTES, also in clients already out there), which the full tag in hex
// would not fit; 120 bits still leave no chance of guessing one over the network.
//
// The expiry is wall-clock time, since the node that checks a ticket is seldom the one that
// issued it; nodes keep their clocks in step, and a ticket is taken up to CLOCK_SKEW_MS
// after its expiry on the checking node's clock. Immutable after construction: any thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace roomservice::server {

class TicketSigner {
 public:
  static constexpr std::size_t MIN_KEY_BYTES = 32;
  static constexpr std::uint64_t CLOCK_SKEW_MS = 30000;
  static constexpr std::size_t USER_ID_CHARS = 32;
  static constexpr std::size_t TAG_CHARS = 20;

  // Milliseconds since the Unix epoch.
  using WallClock = std::function<std::uint64_t()>;
  static std::uint64_t SystemClockMs();

  // key: at least MIN_KEY_BYTES (ValidateClusterConfig checks it before a node starts).
  explicit TicketSigner(std::string key, WallClock wallClock = SystemClockMs);

  // Whether a signed ticket can carry this user id (the server's own id form).
  static bool CanCarry(std::string_view userId);
  // Whether the text has the signed form's separators; random tickets are plain hex.
  static bool HasSignedForm(std::string_view ticket) { return ticket.find('.') != std::string_view::npos; }

  // A ticket for userId (CanCarry) that expires lifetimeMs from now, rounded up to a second.
  std::string Sign(const std::string& userId, std::uint64_t lifetimeMs) const;
  // The user id of a ticket signed with this key that has not expired; nothing otherwise.
  std::optional<std::string> Verify(std::string_view ticket) const;

 private:
  std::string Tag(std::string_view userId, std::string_view expiry) const;

  std::string key;
  WallClock wallClock;
};

}  // namespace roomservice::server

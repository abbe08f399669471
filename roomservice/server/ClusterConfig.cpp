/*
 * Checks cluster settings before a node relies on them. ValidateClusterConfig runs its tests in
 * order and returns the message of the first that fails, or an empty string. It uses ParseHostPort
 * only to test the Redis address and discards the parts.
 */
#include "roomservice/server/ClusterConfig.h"

#include <charconv>

#include "roomservice/server/TextRules.h"
#include "roomservice/server/TicketSigner.h"

namespace roomservice::server {

namespace {
constexpr std::size_t MAX_NODE_ID_BYTES = 64;
constexpr std::size_t MAX_HOST_BYTES = 255;
}  // namespace

// Splits at the last colon, so "redis:6379" gives "redis" and 6379, while ":6379" and "redis:" are
// refused. The outputs are written only after every check has passed; on false they keep their old
// values.
bool ParseHostPort(const std::string& text, std::string& host, std::uint16_t& port, bool allowZeroPort) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return false;
  const std::string hostPart = text.substr(0, colon);
  if (hostPart.size() > MAX_HOST_BYTES || !HasNoControlCharacters(hostPart)) return false;
  // A colon left in the host part is refused, which rules out IPv6 literals such as "::1:6379".
  for (char character : hostPart)
    if (character == ' ' || character == ':' || character == '/') return false;
  unsigned value = 0;
  const char* begin = text.data() + colon + 1;
  const char* end = text.data() + text.size();
  auto [last, error] = std::from_chars(begin, end, value);
  // Requiring last == end rejects trailing text such as "6379x"; a number too large for unsigned
  // is caught by the error code.
  if (error != std::errc() || last != end || value > 65535 || (value == 0 && !allowZeroPort)) return false;
  host = hostPart;
  port = static_cast<std::uint16_t>(value);
  return true;
}

std::string TicketKeyTooShort() {
  return "the ticket key must be at least " + std::to_string(TicketSigner::MIN_KEY_BYTES) + " bytes";
}

std::string ValidateClusterConfig(const ClusterConfig& config) {
  std::string host;
  std::uint16_t port = 0;
  if (!ParseHostPort(config.redisAddress, host, port, false)) return "the Redis address must be HOST:PORT";
  // Node ids become part of Redis keys: only the server's identifier characters.
  if (config.nodeId.size() > MAX_NODE_ID_BYTES || !IsIdentifier(config.nodeId))
    return "the node id must be 1 to 64 letters, digits or underscores, not starting with a digit";
  if (config.publicHost.empty() || config.publicHost.size() > MAX_HOST_BYTES ||
      !HasNoControlCharacters(config.publicHost))
    return "a public address HOST:PORT is needed for clients sent here by other nodes";
  if (config.heartbeatMs < 20) return "the heartbeat interval must be at least 20 ms";
  // With beats every 1000 ms the time-out must be at least 3000 ms, so the default of 5000 passes.
  if (config.nodeTimeoutMs < 3 * config.heartbeatMs)
    return "the node time-out must be at least three heartbeat intervals";
  if (config.redisTimeoutMs < 10) return "the Redis command time-out must be at least 10 ms";
  if (config.seatHoldMs < 100) return "the seat hold must be at least 100 ms";
  // An empty key is valid here: it selects random tickets shared through Redis.
  if (!config.ticketKey.empty() && config.ticketKey.size() < TicketSigner::MIN_KEY_BYTES) return TicketKeyTooShort();
  return "";
}

}  // namespace roomservice::server

/*
 * Turns the host a player gives into the address kept by the client and, later, into a WebSocket
 * URL. Since a page has no name lookup, HostNames stores each name in a table and hands out an
 * address made from its index; HostOf reverses this before DoorHost and DoorUrl do their work. The
 * table is shared between threads under its mutex and only grows, so an index stays valid for the
 * life of the object.
 */
#include "roomservice/client/WebSocketDoor.h"

#include <cstdio>

namespace roomservice {

namespace {

constexpr std::uint32_t STAND_IN_BLOCK = 240u << 24;  // 240.0.0.0/4, host byte order
constexpr std::uint32_t STAND_IN_MASK = 0xF0000000u;

// Addresses are kept in network byte order: the first octet is the first byte in memory.
std::uint32_t ToHostOrder(std::uint32_t address) {
  // Reading byte by byte gives the same result on any CPU: bytes 127, 0, 0, 1 become 0x7F000001.
  const auto* octets = reinterpret_cast<const unsigned char*>(&address);
  return (std::uint32_t{octets[0]} << 24) | (std::uint32_t{octets[1]} << 16) | (std::uint32_t{octets[2]} << 8) |
         std::uint32_t{octets[3]};
}

std::uint32_t ToNetworkOrder(std::uint32_t value) {
  std::uint32_t address = 0;
  auto* octets = reinterpret_cast<unsigned char*>(&address);
  octets[0] = static_cast<unsigned char>(value >> 24);
  octets[1] = static_cast<unsigned char>(value >> 16);
  octets[2] = static_cast<unsigned char>(value >> 8);
  octets[3] = static_cast<unsigned char>(value);
  return address;
}

bool IsLoopback(const std::string& host) {
  if (host == "localhost") return true;
  std::optional<std::uint32_t> dotted = ParseIpv4(host);
  return dotted && (ToHostOrder(*dotted) >> 24) == 127;
}

}  // namespace

std::uint32_t DisconnectDataOfCloseCode(unsigned short code) {
  // Code 4003 gives 3. Code 4000 gives 0, the same as a code outside the range such as 1006.
  if (code < FIRST_SERVER_CLOSE_CODE || code > LAST_SERVER_CLOSE_CODE) return 0;
  return code - FIRST_SERVER_CLOSE_CODE;
}

std::string DoorHost(const std::string& addressHost, const std::string& pageHost) {
  if (!pageHost.empty() && IsLoopback(addressHost)) return pageHost;
  return addressHost;
}

std::string DoorUrl(const WebSocketDoor& door, const std::string& host, std::uint16_t listenerPort) {
  // Only an IPv6 address holds a colon; unbracketed, its colons would run into the port's, so
  // "::1" becomes "[::1]".
  const bool ipv6 = host.find(':') != std::string::npos && host.front() != '[';
  return std::string(door.secure ? "wss://" : "ws://") + (ipv6 ? "[" + host + "]" : host) + ":" +
         std::to_string(door.port) + "/" + std::to_string(listenerPort);
}

bool IsPlainHostName(const std::string& host) {
  if (host.empty() || host.size() > 253) return false;
  for (char character : host) {
    const bool allowed = (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
                         (character >= '0' && character <= '9') || character == '-' || character == '.';
    if (!allowed) return false;
  }
  return true;
}

std::string DottedAddress(std::uint32_t address) {
  const std::uint32_t value = ToHostOrder(address);
  char text[16];
  std::snprintf(text, sizeof(text), "%u.%u.%u.%u", value >> 24, (value >> 16) & 255u, (value >> 8) & 255u,
                value & 255u);
  return text;
}

std::optional<std::uint32_t> HostNames::AddressOf(const std::string& host) {
  if (std::optional<std::uint32_t> dotted = ParseIpv4(host)) return dotted;
  if (!IsPlainHostName(host)) return std::nullopt;
  std::lock_guard lock(mutex_);
  std::size_t index = 0;
  while (index < names_.size() && names_[index] != host) ++index;
  if (index == names_.size()) {
    if (names_.size() >= MAX_NAMES) return std::nullopt;
    names_.push_back(host);
  }
  return ToNetworkOrder(STAND_IN_BLOCK + static_cast<std::uint32_t>(index));
}

std::string HostNames::HostOf(std::uint32_t address) const {
  const std::uint32_t value = ToHostOrder(address);
  if ((value & STAND_IN_MASK) == STAND_IN_BLOCK) {
    std::lock_guard lock(mutex_);
    const std::size_t index = value - STAND_IN_BLOCK;
    // An address of the block that no name has taken falls through to its dotted form.
    if (index < names_.size()) return names_[index];
  }
  return DottedAddress(address);
}

}  // namespace roomservice

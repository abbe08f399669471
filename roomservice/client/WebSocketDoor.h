#pragma once
// How a browser reaches the room service: the rules of the WebSocket door, apart from the
// browser's socket API so they are the same wherever they are checked.
//
// The door is one WebSocket port (WSPORT) of a binquake-roomd process; the path names the ENet
// listener the client would have connected to: ws://HOST:WSPORT/PORT. One binary message is
// one encoded protocol message; the server ends a session with close code 4000 + the reason
// it would send on ENet.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "roomservice/client/ClientConnection.h"

namespace roomservice {

// Where the page came from and which door it uses.
struct WebSocketDoor {
  bool secure = false;     // wss (the page is https): the door is behind a TLS proxy
  std::string pageHost;    // the page's own host ("" when it has none)
  std::uint16_t port = 0;  // WSPORT
};

// The door's port when the page names none: beside the ENet default.
inline constexpr std::uint16_t DEFAULT_WS_PORT = 5080;

inline constexpr unsigned short FIRST_SERVER_CLOSE_CODE = 4000;
inline constexpr unsigned short LAST_SERVER_CLOSE_CODE = 4999;

// The ENet disconnect data a close code stands for: code - 4000 for the server's own codes,
// 0 (a lost connection) for any other.
std::uint32_t DisconnectDataOfCloseCode(unsigned short code);

// The host of the URL. A loopback address is "this machine", the default server: in a browser
// that is the machine the page came from, when the page has a host.
std::string DoorHost(const std::string& addressHost, const std::string& pageHost);

// ws[s]://HOST:WSPORT/PORT for a connection to `host` (a name or a dotted address) whose ENet
// listener is on `listenerPort`. IPv6 hosts are bracketed.
std::string DoorUrl(const WebSocketDoor& door, const std::string& host, std::uint16_t listenerPort);

// A page cannot look names up: a name stands in the client's IPv4 addresses as a stand-in
// address of a reserved block (240.0.0.0/4, never routed) until the URL is built, where it
// becomes the name again. Safe from any thread (the client resolves off its main thread).
class HostNames {
 public:
  // The address standing for `host`: the dotted address itself, else the name's stand-in
  // (the same one each time); nullopt for a host that cannot go into a URL or a full table.
  std::optional<std::uint32_t> AddressOf(const std::string& host);
  // The text to put in a URL for an address: the name a stand-in stands for, else the
  // dotted address.
  std::string HostOf(std::uint32_t address) const;

  static constexpr std::size_t MAX_NAMES = 4096;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> names_;  // stand-in 240.0.0.0 + index
};

// A host as typed: letters, digits, '-', '.', and nothing a URL would read otherwise.
bool IsPlainHostName(const std::string& host);

// The dotted form of an address kept in network byte order.
std::string DottedAddress(std::uint32_t address);

}  // namespace roomservice

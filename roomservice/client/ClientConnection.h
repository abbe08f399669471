#pragma once
// The client's one connection at a time (name, master or game server), with the checked
// decoding of what arrives. Used by RoomClient on the main thread only. The transport is ENet
// on the desktop (ClientConnection.cpp) and a WebSocket to the room service's door in a
// browser (WebClientConnection.cpp, WebSocketDoor.h); both report the same events.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "roomservice/client/RoomClient.h"
#include "roomservice/protocol/MessageCodec.h"

struct _ENetHost;
struct _ENetPeer;

namespace roomservice {

struct NetAddress {
  std::uint32_t host = 0;  // IPv4, network byte order (as ENet keeps it)
  std::uint16_t port = 0;
  bool operator==(const NetAddress&) const = default;
};

struct ConnectionEvent {
  enum class Kind { None, Connected, Received, Disconnected };
  Kind kind = Kind::None;
  protocol::DecodeResult decoded;    // Received
  std::uint32_t disconnectData = 0;  // Disconnected: the server's reason, 0 for a time-out
  bool wasConnected = false;         // Disconnected: the connection had been established
};

class ClientConnection {
 public:
  ClientConnection();
  ~ClientConnection();  // closes any connection at once (one unacknowledged notice to the server)
  ClientConnection(const ClientConnection&) = delete;
  ClientConnection& operator=(const ClientConnection&) = delete;

  // Starts connecting; false when ENet cannot (no socket, no free peer).
  bool Connect(const NetAddress& address, std::uint32_t connectTimeoutMs);
  // Once connected: how long the connection may hear nothing before it is lost.
  void SetTimeout(std::uint32_t timeoutMs);
  // Graceful: queued messages go first, then a Disconnected event arrives.
  void Disconnect();
  // At once, without notice to the server or a Disconnected event.
  void Reset();

  bool HasPeer() const;
  bool IsConnected() const { return connected; }
  const NetAddress& Address() const { return address; }

  bool Send(const protocol::Message& message, bool reliable);
  // One event, or Kind::None when nothing is waiting.
  ConnectionEvent Poll();
  void Flush();

 private:
  bool connected = false;
  NetAddress address;
  std::vector<std::uint8_t> buffer;
#ifdef __EMSCRIPTEN__
  struct WebSocketState;  // the socket and the events its callbacks queued
  std::unique_ptr<WebSocketState> web;
#else
  _ENetHost* host = nullptr;
  _ENetPeer* peer = nullptr;
  std::uint32_t silenceLimitMs = 0;  // 0: only ENet's own time-out (before SetTimeout)
  std::uint32_t silenceFrom = 0;     // ENet time of SetTimeout
#endif
};

// A dotted IPv4 address without a name look-up.
std::optional<std::uint32_t> ParseIpv4(const std::string& host);
// A blocking name look-up (run it off the main thread).
std::optional<std::uint32_t> ResolveHost(const std::string& host);

}  // namespace roomservice

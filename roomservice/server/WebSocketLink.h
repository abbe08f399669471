#pragma once
// The transport of a session that came through the WebSocket door, as its listener sees it:
// send one message, close after what is queued, or close at once. The door's I/O threads do
// the socket work (WebSocketConnection.h); these calls only queue and hand over, so the
// listener's thread never waits on a socket. Everything the connection does comes back to the
// listener through its WebSocketInbox.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "roomservice/protocol/ReturnCode.h"

namespace roomservice::server {

struct Session;

class WebSocketLink {
 public:
  using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

  // How the server ends a session: 4000 + the reason an ENet disconnect would carry.
  static constexpr std::uint16_t CLOSE_CODE_BASE = 4000;
  static constexpr std::uint16_t CloseCodeFor(protocol::DisconnectReason reason) {
    return static_cast<std::uint16_t>(CLOSE_CODE_BASE + static_cast<std::uint16_t>(reason));
  }
  // A text message: the protocol has none (RFC 6455 "unsupported data").
  static constexpr std::uint16_t CLOSE_UNSUPPORTED_DATA = 1003;

  WebSocketLink(std::string ip, std::uint16_t port) : ip(std::move(ip)), port(port) {}
  virtual ~WebSocketLink() = default;
  WebSocketLink(const WebSocketLink&) = delete;
  WebSocketLink& operator=(const WebSocketLink&) = delete;

  // Queues one binary message; false (and nothing queued) when the queue would hold more
  // than the listener allows a peer that does not read. After Close or Abort: dropped.
  virtual bool Send(Bytes message) = 0;
  // Sends what is queued, then the close frame with this code.
  virtual void Close(std::uint16_t code) = 0;
  // Drops what is queued and closes with this code at once.
  virtual void Abort(std::uint16_t code) = 0;

  const std::string& Ip() const { return ip; }
  std::uint16_t Port() const { return port; }

  // The listener's session of this connection, while it has one; touched on the
  // listener's thread only.
  Session* session = nullptr;

 private:
  const std::string ip;
  const std::uint16_t port;
};

}  // namespace roomservice::server

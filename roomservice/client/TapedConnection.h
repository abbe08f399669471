#pragma once
// The connection as RoomClient uses it: the transport itself (ClientConnection), or, with a tape
// (RoomTape.h), the transport with what it gives written down, or the tape played back in its
// place. Played back, nothing is opened or sent; the connection's own state (a peer, connected,
// its address) follows the connects and events as the transport's does.
#include <cstdint>

#include "roomservice/client/ClientConnection.h"
#include "roomservice/client/RoomTape.h"

namespace roomservice {

class TapedConnection {
 public:
  void UseTape(RoomTape* tape) { tape_ = tape; }
  RoomTape* Tape() const { return tape_; }

  bool Connect(const NetAddress& address, std::uint32_t connectTimeoutMs);
  void SetTimeout(std::uint32_t timeoutMs);
  void Disconnect();
  void Reset();
  bool HasPeer() const;
  bool IsConnected() const;
  const NetAddress& Address() const;
  bool Send(const protocol::Message& message, bool reliable);
  ConnectionEvent Poll();
  void Flush();

 private:
  bool Playing() const { return tape_ && tape_->Playing(); }

  ClientConnection live_;
  RoomTape* tape_ = nullptr;
  // Played back: the transport's state as its calls and events left it.
  bool peer_ = false;
  bool connected_ = false;
  NetAddress address_;
};

}  // namespace roomservice

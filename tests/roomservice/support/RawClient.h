#pragma once
// A bare ENet connection speaking the room-service protocol by hand, for tests that must
// send what RoomClient never would: forged tokens, malformed or oversized bytes, floods.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "roomservice/protocol/MessageCodec.h"

struct _ENetHost;
struct _ENetPeer;

namespace roomservice::testing {

class RawClient {
 public:
  // sourceIp: the loopback address it sends from (127.x.y.z), "" for the system's choice;
  // another address is another source to the server's per-address quotas.
  explicit RawClient(const std::string& sourceIp = "");
  ~RawClient();
  // True once the handshake is done, also when the server closed the connection right after.
  bool Connect(std::uint16_t port, int timeoutMs = 2000);
  void Drop();                       // resets the connection without telling the server
  bool Leave(int timeoutMs = 2000);  // disconnects and waits until the server has let go
  bool IsConnected() const { return connected; }

  bool Send(const protocol::Message& message, bool reliable = true);
  bool SendBytes(const std::vector<std::uint8_t>& bytes, bool reliable = true);
  // The next message (skipping none), or nothing within the time-out.
  std::optional<protocol::Message> Receive(int timeoutMs = 2000);
  // Waits for a message of type T, dropping others; nothing within the time-out.
  template <class T>
  std::optional<T> ReceiveType(int timeoutMs = 2000);
  // True once the server has closed the connection; its reason in disconnectData.
  bool WaitForDisconnect(int timeoutMs = 3000);
  std::uint32_t disconnectData = 0;

  // Name-server authentication: fills userId and ticket. Authenticate connects for it and
  // drops the connection after; AuthenticateHere uses the open connection and keeps it.
  bool Authenticate(std::uint16_t port, const std::string& region = "eu");
  bool AuthenticateHere(const std::string& region = "eu");
  std::string userId;
  std::string ticket;

  // Below the protocol, for attacks on the transport:
  // Queues `count` ENet pings and sends them at once (they carry no message).
  void SendPings(int count);
  // Every fragment but the last of a reliable message of totalBytes (at least 2000): the
  // server has to park the message, never to complete it.
  bool SendUnfinishedMessage(std::uint32_t totalBytes);
  // Takes in what the server sent (acknowledgements, messages) without returning it.
  void Service() { Pump(0); }
  // Reliable commands this connection has resent since it connected (ENet resends one
  // whose acknowledgement did not come within its resend time).
  std::uint64_t Resends() const { return resends; }
  // Nothing this connection sent waits for an acknowledgement or to be sent.
  bool AllAcknowledged() const;

 private:
  void Pump(int timeoutMs);
  void CountResends();

  _ENetHost* host = nullptr;
  _ENetPeer* peer = nullptr;
  bool connected = false;
  bool handshakeDone = false;  // since the last Connect, even if the server closed it since
  std::vector<protocol::Message> inbox;
  std::uint64_t resends = 0;
  std::uint32_t lostSeen = 0;
};

template <class T>
std::optional<T> RawClient::ReceiveType(int timeoutMs) {
  const int step = 10;
  for (int waited = 0; waited <= timeoutMs; waited += step) {
    while (std::optional<protocol::Message> message = Receive(0)) {
      if (T* typed = std::get_if<T>(&*message)) return *typed;
    }
    Pump(step);
  }
  return std::nullopt;
}

protocol::JoinGame RawJoin(const RawClient& client, protocol::JoinMode mode, const std::string& roomName);

}  // namespace roomservice::testing

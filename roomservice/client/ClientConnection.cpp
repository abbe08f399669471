#include "roomservice/client/ClientConnection.h"

#include <enet/enet.h>
#include <enet/time.h>

#include <mutex>

#include "roomservice/client/RoomClient.h"
#include "roomservice/protocol/PeerLiveness.h"

namespace roomservice {

using namespace protocol;

namespace {
void InitialiseEnetOnce() {
  static std::once_flag once;
  std::call_once(once, [] { enet_initialize(); });
}
}  // namespace

ClientConnection::ClientConnection() { InitialiseEnetOnce(); }

ClientConnection::~ClientConnection() {
  // A closing game tells the server at once, so the other players see it leave now
  // rather than after the server's time-out.
  if (peer && connected) {
    enet_peer_disconnect_now(peer, 0);
    peer = nullptr;
  }
  Reset();
}

bool ClientConnection::Connect(const NetAddress& target, std::uint32_t connectTimeoutMs) {
  Reset();
  // Every connection has a host (and so a local port) of its own: whatever the server still
  // sends to an earlier connection (a late disconnect, a reliable resend) goes to a socket that
  // is closed, and cannot end or feed this one. A host with one peer slot could not tell them
  // apart, since its one peer is the same object for every connection.
  host = enet_host_create(nullptr, 1, CHANNEL_COUNT, 0, 0);
  if (!host) return false;
  host->maximumPacketSize = MAX_MESSAGE_BYTES;
  ENetAddress enetAddress{};
  enetAddress.host = target.host;
  enetAddress.port = target.port;
  peer = enet_host_connect(host, &enetAddress, CHANNEL_COUNT, 0);
  if (!peer) {
    Reset();
    return false;
  }
  address = target;
  enet_peer_timeout(peer, 0, connectTimeoutMs, connectTimeoutMs);
  enet_host_flush(host);
  return true;
}

bool ClientConnection::HasPeer() const { return peer != nullptr; }

void ClientConnection::SetTimeout(std::uint32_t timeoutMs) {
  if (!peer) return;
  enet_peer_timeout(peer, 0, timeoutMs, timeoutMs);
  // Poll drops a server silent for the time-out itself (PeerLiveness.h).
  enet_peer_ping_interval(peer, PingIntervalFor(timeoutMs));
  silenceLimitMs = timeoutMs;
  silenceFrom = enet_time_get();
}

void ClientConnection::Disconnect() {
  if (!peer) return;
  if (!connected) {
    // Nothing to tell a server that never answered.
    Reset();
    return;
  }
  enet_peer_disconnect(peer, 0);
  enet_host_flush(host);
}

void ClientConnection::Reset() {
  if (peer) enet_peer_reset(peer);
  peer = nullptr;
  if (host) enet_host_destroy(host);
  host = nullptr;
  connected = false;
  silenceLimitMs = 0;
}

bool ClientConnection::Send(const Message& message, bool reliable) {
  if (!peer || !connected) return false;
  buffer.clear();
  EncodeInto(message, buffer);
  ENetPacket* packet = enet_packet_create(buffer.data(), buffer.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
  if (!packet) return false;
  if (enet_peer_send(peer, reliable ? CHANNEL_RELIABLE : CHANNEL_UNRELIABLE, packet) < 0) {
    enet_packet_destroy(packet);
    return false;
  }
  // Sent at once: a frame of delay would add up to 16 ms to every message.
  enet_host_flush(host);
  return true;
}

ConnectionEvent ClientConnection::Poll() {
  ConnectionEvent result;
  if (!host) return result;
  ENetEvent event;
  while (enet_host_service(host, &event, 0) > 0) {
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT:
        connected = true;
        result.kind = ConnectionEvent::Kind::Connected;
        return result;
      case ENET_EVENT_TYPE_RECEIVE:
        result.kind = ConnectionEvent::Kind::Received;
        result.decoded = Decode(event.packet->data, event.packet->dataLength, MAX_MESSAGE_BYTES);
        enet_packet_destroy(event.packet);
        return result;
      case ENET_EVENT_TYPE_DISCONNECT:
        result.kind = ConnectionEvent::Kind::Disconnected;
        result.disconnectData = event.data;
        result.wasConnected = connected;
        // ENet has already reset the peer; the connection's host goes with it.
        peer = nullptr;
        Reset();
        return result;
      case ENET_EVENT_TYPE_NONE: break;
    }
  }
  // ENet counts only acknowledgements as hearing from the server, and none may have come
  // yet when the connection is new (0): silence counts from the time-out's start at the
  // earliest. ENet's times wrap, so they are compared only with its own macros.
  const std::uint32_t heardAt = peer && peer->lastReceiveTime != 0 && ENET_TIME_LESS(silenceFrom, peer->lastReceiveTime)
                                    ? peer->lastReceiveTime
                                    : silenceFrom;
  if (connected && silenceLimitMs > 0 && ENET_TIME_DIFFERENCE(host->serviceTime, heardAt) >= silenceLimitMs) {
    // Lost, as an ENet time-out would report it.
    Reset();
    result.kind = ConnectionEvent::Kind::Disconnected;
    result.wasConnected = true;
  }
  return result;
}

void ClientConnection::Flush() {
  if (host) enet_host_flush(host);
}

std::optional<std::uint32_t> ParseIpv4(const std::string& host) {
  ENetAddress address{};
  if (enet_address_set_host_ip(&address, host.c_str()) != 0) return std::nullopt;
  return address.host;
}

std::optional<std::uint32_t> ResolveHost(const std::string& host) {
  InitialiseEnetOnce();
  ENetAddress address{};
  if (enet_address_set_host(&address, host.c_str()) != 0) return std::nullopt;
  return address.host;
}

}  // namespace roomservice

// The client's ENet connection against a bare ENet host of the test's own on loopback: a
// connection made again after the old one was dropped hears nothing of the old one.

#include <gtest/gtest.h>

#include <enet/enet.h>

#include "roomservice/client/ClientConnection.h"
#include "roomservice/protocol/MessageCodec.h"

namespace roomservice {
namespace {

constexpr std::uint32_t CONNECT_TIMEOUT_MS = 5000;
// Service rounds before a test gives up: each waits up to 5 ms on the server's socket.
constexpr int ROUNDS = 2000;

class BareServer {
 public:
  BareServer() {
    enet_initialize();
    ENetAddress bind{};
    enet_address_set_host_ip(&bind, "127.0.0.1");
    bind.port = 0;
    host = enet_host_create(&bind, 8, protocol::CHANNEL_COUNT, 0, 0);
    if (host) enet_socket_get_address(host->socket, &bound);
  }
  ~BareServer() {
    if (host) enet_host_destroy(host);
  }
  bool Ok() const { return host != nullptr; }
  NetAddress Address() const { return NetAddress{bound.host, bound.port}; }

  // One round of the server's service; the peer of a new connection, if one came.
  ENetPeer* Service() {
    ENetPeer* connected = nullptr;
    ENetEvent event;
    int waitMs = 5;
    while (enet_host_service(host, &event, waitMs) > 0) {
      waitMs = 0;
      if (event.type == ENET_EVENT_TYPE_CONNECT) connected = event.peer;
      if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
    }
    return connected;
  }

  ENetHost* host = nullptr;
  ENetAddress bound{};
};

// Services both ends until the client reports something other than nothing.
ConnectionEvent NextClientEvent(BareServer& server, ClientConnection& client, ENetPeer** accepted = nullptr) {
  for (int round = 0; round < ROUNDS; ++round) {
    if (ENetPeer* peer = server.Service(); peer && accepted) *accepted = peer;
    ConnectionEvent event = client.Poll();
    if (event.kind != ConnectionEvent::Kind::None) return event;
  }
  return {};
}

// Services both ends until the server has taken the client's connection (the client's answer
// to the server's greeting may still be on its way after the client reported it connected).
ENetPeer* AcceptedPeer(BareServer& server, ClientConnection& client, ENetPeer* already) {
  for (int round = 0; !already && round < ROUNDS; ++round) {
    already = server.Service();
    client.Flush();
    EXPECT_EQ(client.Poll().kind, ConnectionEvent::Kind::None);
  }
  return already;
}

TEST(ClientConnection, ConnectionMadeAgainIsNotEndedByTheOldConnectionsDisconnect) {
  BareServer server;
  ASSERT_TRUE(server.Ok());
  ClientConnection client;

  ASSERT_TRUE(client.Connect(server.Address(), CONNECT_TIMEOUT_MS));
  ENetPeer* oldPeer = nullptr;
  ASSERT_EQ(NextClientEvent(server, client, &oldPeer).kind, ConnectionEvent::Kind::Connected);
  oldPeer = AcceptedPeer(server, client, oldPeer);
  ASSERT_NE(oldPeer, nullptr);

  // The client drops the connection without a word (as when it found the server silent) and
  // connects again at once, as a rejoin does. The server, which still holds the old
  // connection, closes it with a notice that is on its way while the new one is being made.
  client.Reset();
  ASSERT_TRUE(client.Connect(server.Address(), CONNECT_TIMEOUT_MS));
  enet_peer_disconnect_now(oldPeer, 7);

  ENetPeer* newPeer = nullptr;
  const ConnectionEvent event = NextClientEvent(server, client, &newPeer);
  ASSERT_EQ(event.kind, ConnectionEvent::Kind::Connected) << "the old connection's disconnect ended the new one";
  EXPECT_TRUE(client.IsConnected());

  // The new connection carries messages both ways.
  newPeer = AcceptedPeer(server, client, newPeer);
  ASSERT_NE(newPeer, nullptr);
  ENetPacket* packet = enet_packet_create("x", 1, ENET_PACKET_FLAG_RELIABLE);
  ASSERT_EQ(enet_peer_send(newPeer, protocol::CHANNEL_RELIABLE, packet), 0);
  enet_host_flush(server.host);
  const ConnectionEvent received = NextClientEvent(server, client);
  EXPECT_EQ(received.kind, ConnectionEvent::Kind::Received);
}

}  // namespace
}  // namespace roomservice

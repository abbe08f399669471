// A server that holds acknowledgements, and many clients of one ENet host (one address, as
// the clients behind one machine or NAT) that each authenticate, idle a little, hang up and
// connect again to join a room of their own, all at once. Every one of them is seated, and no
// client has to resend its disconnect: a late acknowledgement of it, or one lost behind an
// acknowledgement of a command the client dropped as it hung up, makes the client resend it
// into the server's freed slot (which may by then hold another of these clients'
// connections) until it gives up.

#include <gtest/gtest.h>

#include <enet/enet.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "roomservice/protocol/MessageCodec.h"
#include "support/TestServer.h"

namespace roomservice::testing {
namespace {

using namespace roomservice::protocol;

constexpr int CLIENTS = 120;

struct Client {
  enum class Step { Authenticating, Idling, Hanging, Joining, Seated, Failed } step = Step::Authenticating;
  ENetPeer* peer = nullptr;
  std::string ticket;
  enet_uint32 lostSeen = 0;
  std::chrono::steady_clock::time_point hangUpAt;
};

class ClientsOfOneHost {
 public:
  explicit ClientsOfOneHost(std::uint16_t port) : port(port), clients(CLIENTS) {
    host = enet_host_create(nullptr, 2 * CLIENTS, CHANNEL_COUNT, 0, 0);
  }
  ~ClientsOfOneHost() {
    if (host) enet_host_destroy(host);
  }

  bool Start() {
    if (!host) return false;
    for (int index = 0; index < CLIENTS; ++index) Connect(index);
    return true;
  }

  // Services the host until every client is seated or failed, or `timeoutMs` passed.
  void Run(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Settled() < CLIENTS && std::chrono::steady_clock::now() < deadline) {
      CountDisconnectResends();
      ENetEvent event;
      int result = enet_host_service(host, &event, 1);
      CountDisconnectResends();
      while (result > 0) {
        Handle(event);
        result = enet_host_check_events(host, &event);
      }
      const auto now = std::chrono::steady_clock::now();
      for (Client& client : clients) {
        if (client.step != Client::Step::Idling || now < client.hangUpAt) continue;
        client.step = Client::Step::Hanging;
        client.lostSeen = client.peer->packetsLost;
        enet_peer_disconnect(client.peer, 0);
      }
    }
  }

  int Count(Client::Step step) const {
    int count = 0;
    for (const Client& client : clients) count += client.step == step ? 1 : 0;
    return count;
  }
  int disconnectResends = 0;

 private:
  int Settled() const { return Count(Client::Step::Seated) + Count(Client::Step::Failed); }

  void Connect(int index) {
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = port;
    Client& client = clients[static_cast<std::size_t>(index)];
    client.peer = enet_host_connect(host, &address, CHANNEL_COUNT, 0);
    if (!client.peer) {
      client.step = Client::Step::Failed;
      return;
    }
    client.peer->data = &client;
    client.lostSeen = 0;
  }

  void Send(Client& client, const Message& message) {
    const std::vector<std::uint8_t> bytes = Encode(message);
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    if (enet_peer_send(client.peer, CHANNEL_RELIABLE, packet) < 0) enet_packet_destroy(packet);
  }

  // ENet counts each resent reliable command as lost; while a client hangs up, the only
  // reliable command it has in flight is its disconnect.
  void CountDisconnectResends() {
    for (Client& client : clients) {
      if (!client.peer) continue;
      const enet_uint32 lost = client.peer->packetsLost;
      if (client.step == Client::Step::Hanging && lost > client.lostSeen) disconnectResends += lost - client.lostSeen;
      client.lostSeen = lost;
    }
  }

  void Handle(const ENetEvent& event) {
    Client* client = event.peer ? static_cast<Client*>(event.peer->data) : nullptr;
    if (event.type == ENET_EVENT_TYPE_RECEIVE) {
      if (client) Receive(*client, event.packet->data, event.packet->dataLength);
      enet_packet_destroy(event.packet);
      return;
    }
    if (!client || client->peer != event.peer) return;
    const int index = static_cast<int>(client - clients.data());
    if (event.type == ENET_EVENT_TYPE_CONNECT) {
      if (client->step == Client::Step::Authenticating) {
        Authenticate request;
        request.requestId = 1;
        request.appId = "binquake-test";
        request.appVersion = "1";
        request.region = "eu";
        Send(*client, request);
      } else {
        JoinGame request;
        request.requestId = 2;
        request.mode = JoinMode::Create;
        request.appId = "binquake-test";
        request.appVersion = "1";
        request.region = "eu";
        request.ticket = client->ticket;
        request.roomName = "HOST" + std::to_string(index);
        request.nickname = "c" + std::to_string(index);
        request.options.maxPlayers = 2;
        Send(*client, request);
      }
    } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
      client->peer->data = nullptr;
      client->peer = nullptr;
      if (client->step != Client::Step::Hanging) {
        client->step = Client::Step::Failed;
        return;
      }
      client->step = Client::Step::Joining;
      Connect(index);
    }
  }

  void Receive(Client& client, const std::uint8_t* data, std::size_t size) {
    DecodeResult decoded = Decode(data, size);
    if (!decoded.ok) return;
    if (const auto* reply = std::get_if<AuthenticateReply>(&decoded.message);
        reply && client.step == Client::Step::Authenticating) {
      // It idles a little before it hangs up, pinging as ENet does when nothing else is
      // sent (faster here), so that it often hangs up with a ping in flight.
      client.ticket = reply->ticket;
      client.step = Client::Step::Idling;
      client.hangUpAt =
          std::chrono::steady_clock::now() + std::chrono::milliseconds(20 + (&client - clients.data()) % 20);
      enet_peer_ping_interval(client.peer, 2);
    } else if (std::holds_alternative<GameJoined>(decoded.message) && client.step == Client::Step::Joining) {
      client.step = Client::Step::Seated;
    } else if (std::holds_alternative<ErrorReply>(decoded.message)) {
      client.step = Client::Step::Failed;
    }
  }

  std::uint16_t port;
  ENetHost* host = nullptr;
  std::vector<Client> clients;
};

TEST(HandshakeHold, ManyClientsOfOneHostConnectingAtOnceAreAllSeated) {
  ASSERT_EQ(enet_initialize(), 0);
  TestServerOptions options;
  options.listeners = 1;
  options.peerTimeoutMs = 10000;
  // All the clients come from one address and port: no quota of a source may stop them.
  options.extraArguments = {"--ack-hold-ms",
                            "20",
                            "--max-connections-per-address",
                            "0",
                            "--max-handshakes-per-address",
                            "0",
                            "--max-rooms-per-address",
                            "0",
                            "--max-tickets-per-address",
                            "0",
                            "--max-datagrams-per-second",
                            "1e9",
                            "--max-commands-per-second",
                            "1e9",
                            "--max-bytes-per-second",
                            "1e12"};
  TestServer server(options);
  ASSERT_TRUE(server.Start());
  {
    ClientsOfOneHost clients(server.Port());
    ASSERT_TRUE(clients.Start());
    clients.Run(20000);
    EXPECT_EQ(clients.Count(Client::Step::Seated), CLIENTS)
        << clients.Count(Client::Step::Failed) << " failed, " << clients.Count(Client::Step::Hanging) << " hanging up, "
        << clients.Count(Client::Step::Authenticating) << " authenticating, " << clients.Count(Client::Step::Joining)
        << " joining";
    // A busy machine's jitter may make an odd client resend; a held acknowledgement of the
    // disconnect makes nearly every one of them do.
    EXPECT_LT(clients.disconnectResends, CLIENTS / 10);
  }
  enet_deinitialize();
}

}  // namespace
}  // namespace roomservice::testing

#pragma once
// One load thread: a block of rooms with two clients each on one client-side ENet host.
// Every client walks the real flow (name server, master server, game server); the first
// of each pair creates the room, the second joins it by name. Once the run says so, each
// client raises small reliable events for the other at a fixed rate, stamped with the
// send time, and the receiver records how long the relay took (both ends are in this
// process, so one steady clock serves both). With a WebSocket port the clients connect
// through the server's WebSocket door instead, as browsers do (WebSocketClients.h).

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LatencyHistogram.h"

struct _ENetHost;
struct _ENetPeer;

namespace roomd_load {

class WebSocketClients;

struct LoadConfig {
  // The entry ports on 127.0.0.1: one server, or the nodes of a region. Clients start at
  // them in turn, so the two players of a room usually reach the region through two nodes.
  std::vector<std::uint16_t> entryPorts;
  int eventsPerSecond = 10;
  int connectsPerTick = 20;      // new connections a worker starts every 5 ms while ramping up
  double connectsPerSecond = 0;  // this worker's arrival rate of new clients; 0: as fast as it can
  int maxPendingJoins = 200;
  // Rooms are named prefix + number: two load programs on one service need two prefixes.
  std::string roomPrefix = "LOAD";
  // The server's WebSocket door: 0 connects over ENet, otherwise every client goes there.
  std::uint16_t webSocketPort = 0;
  // Read the socket in a loop without waiting instead of sleeping until datagrams come: on
  // loopback the sender pays for waking a sleeping reader, so this takes that cost off the
  // server's bill (each load thread then uses a core fully). ENet only.
  bool busyPoll = false;
};

class LoadWorker {
 public:
  LoadWorker(int index, int firstRoom, int roomCount, const LoadConfig& config);
  ~LoadWorker();
  void Start();
  void Stop();

  // Controls and counters shared with the main thread.
  std::atomic<bool> sending{false};
  std::atomic<bool> measuring{false};
  std::atomic<int> joined{0};
  std::atomic<int> failed{0};
  std::atomic<std::uint64_t> sent{0};
  std::atomic<std::uint64_t> received{0};
  std::atomic<std::uint64_t> errors{0};
  // Events raised and relayed events received over the whole sending phase, measured or
  // not: once the relays in flight have arrived, the difference is what was lost.
  std::atomic<std::uint64_t> sentInAll{0};
  std::atomic<std::uint64_t> relayedInAll{0};
  // Datagrams this worker's host has received (all from the server) and sent, as ENet
  // counts them; the main thread takes the difference over the measured phase.
  std::atomic<std::uint64_t> datagramsIn{0};
  std::atomic<std::uint64_t> datagramsOut{0};
  // Failed clients by the step they were in (Step's order), to tell where a run went wrong.
  std::atomic<int> failedAt[16] = {};
  LatencyHistogram histogram;    // relay latency; read after Stop()
  LatencyHistogram matchmaking;  // create or join request to GameJoined; read after Stop()
  // First connection to the name server to GameJoined, less a joiner's wait for its
  // partner's room: what a player waits for the service. Read after Stop().
  LatencyHistogram joining;

 private:
  enum class Step {
    Idle,
    NameConnecting,
    NameAuthenticating,
    NameClosing,
    MasterConnecting,
    MasterAuthenticating,
    WaitingForPartner,
    Matchmaking,
    MasterClosing,
    GameConnecting,
    GameJoining,
    InRoom,
    Failed
  };
  struct Client {
    int index = 0;
    int room = 0;
    bool creator = false;
    Step step = Step::Idle;
    _ENetPeer* peer = nullptr;
    std::uint16_t currentPort = 0;
    std::uint16_t masterPort = 0;
    std::uint16_t gamePort = 0;
    std::string ticket;
    std::string region;
    std::uint64_t nextSendNs = 0;
    std::uint64_t matchmakingSinceNs = 0;
    std::uint64_t startedAtNs = 0;     // first connection to the name server
    std::uint64_t readyToMatchNs = 0;  // on the master server; a joiner then waits for its partner
  };

  void Run();
  void Connect(Client& client, std::uint16_t port, Step step);
  void Fail(Client& client);
  void OnConnect(Client& client);
  void OnReceive(Client& client, const std::uint8_t* data, std::size_t size);
  void OnDisconnect(Client& client);
  void SendTo(Client& client, const std::vector<std::uint8_t>& bytes, bool reliable = true);
  void Hangup(Client& client);  // leaves the name or master server for the next step
  void ServiceENet();
  bool OverWebSockets() const { return webSockets != nullptr; }
  Client& Partner(Client& client) { return clients[client.index ^ 1]; }
  bool IsPending(const Client& client) const {
    return client.step != Step::Idle && client.step != Step::InRoom && client.step != Step::Failed;
  }

  int index;
  int firstRoom;
  LoadConfig config;
  _ENetHost* host = nullptr;
  std::unique_ptr<WebSocketClients> webSockets;  // with a WebSocket port, instead of the host
  std::vector<Client> clients;
  std::size_t nextToStart = 0;
  std::atomic<bool> stopping{false};
  std::thread thread;
};

std::uint64_t NowNs();

}  // namespace roomd_load

/*
 * Drives a batch of simulated clients, two to a room, from a single thread over ENet or
 * WebSockets. Each client connects in turn to a name server, a master server and a game server,
 * and its step decides what the next connect, message or disconnect event means. Once both
 * partners are in the room they send each other timestamped events, from which the relay latency
 * is measured. Start launches the thread, Run loops over network events, paced connects and due
 * sends, and Stop ends it.
 */
#include "LoadWorker.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <random>

#include "WebSocketClients.h"
#include "roomservice/protocol/MessageCodec.h"

namespace roomd_load {

using namespace roomservice;
using namespace roomservice::protocol;

namespace {
constexpr const char* APP_ID = "roomd-load";
constexpr std::uint32_t PEER_TIMEOUT_MS = 15000;
}  // namespace

// The steady clock has an arbitrary start but never jumps back, so only differences between two
// readings mean anything.
std::uint64_t NowNs() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

// Neighbours share a room and the even one creates it: with firstRoom 10, position 4 creates room
// 12 and position 5 joins it.
LoadWorker::LoadWorker(int index, int firstRoom, int roomCount, const LoadConfig& config)
    : index(index), firstRoom(firstRoom), config(config), clients(static_cast<std::size_t>(roomCount) * 2) {
  for (std::size_t position = 0; position < clients.size(); ++position) {
    clients[position].index = static_cast<int>(position);
    clients[position].room = firstRoom + static_cast<int>(position / 2);
    clients[position].creator = position % 2 == 0;
  }
}

LoadWorker::~LoadWorker() {
  // The thread uses the host until it ends, so it has to be joined before the host is destroyed.
  Stop();
  if (host) enet_host_destroy(host);
}

void LoadWorker::Start() {
  // Two peers per client: the connection being closed and the next one may overlap.
  const std::size_t peers = std::min<std::size_t>(clients.size() * 2, ENET_PROTOCOL_MAXIMUM_PEER_ID);
  // A non-zero port selects WebSockets; host is then never created, which Run relies on when it
  // tests it.
  if (config.webSocketPort != 0) {
    WebSocketClients::Callbacks callbacks;
    callbacks.opened = [this](int client) { OnConnect(clients[static_cast<std::size_t>(client)]); };
    callbacks.received = [this](int client, const std::uint8_t* data, std::size_t size) {
      OnReceive(clients[static_cast<std::size_t>(client)], data, size);
    };
    callbacks.closed = [this](int client) { OnDisconnect(clients[static_cast<std::size_t>(client)]); };
    webSockets = std::make_unique<WebSocketClients>(config.webSocketPort, std::move(callbacks));
    thread = std::thread([this] { Run(); });
    return;
  }
  host = enet_host_create(nullptr, peers, CHANNEL_COUNT, 0, 0);
  // Asks for large kernel buffers, since one socket carries the traffic of all this worker's
  // clients.
  enet_socket_set_option(host->socket, ENET_SOCKOPT_RCVBUF, 4 * 1024 * 1024);
  enet_socket_set_option(host->socket, ENET_SOCKOPT_SNDBUF, 4 * 1024 * 1024);
  thread = std::thread([this] { Run(); });
}

// Can be called again, as the destructor does: a thread already joined, or never started, is
// skipped.
void LoadWorker::Stop() {
  stopping = true;
  if (thread.joinable()) thread.join();
}

void LoadWorker::Connect(Client& client, std::uint16_t port, Step step) {
  if (OverWebSockets()) {
    client.currentPort = port;
    client.step = step;
    webSockets->Connect(client.index, port);
    return;
  }
  ENetAddress address{};
  enet_address_set_host_ip(&address, "127.0.0.1");
  address.port = port;
  client.peer = enet_host_connect(host, &address, CHANNEL_COUNT, 0);
  // The step has not been changed yet, so this failure is counted under the step the client was
  // leaving.
  if (!client.peer) return Fail(client);
  // Events find their client through this pointer, so the clients vector must not be resized while
  // peers exist.
  client.peer->data = &client;
  client.currentPort = port;
  client.step = step;
  // With minimum and maximum equal, a peer is dropped once reliable data has gone unacknowledged
  // for 15 seconds.
  enet_peer_timeout(client.peer, 0, PEER_TIMEOUT_MS, PEER_TIMEOUT_MS);
}

// Failed is final, and the early return makes a client count once however many errors follow. The
// old step is read for joined and failedAt before it is overwritten.
void LoadWorker::Fail(Client& client) {
  if (client.step == Step::Failed) return;
  if (client.step == Step::InRoom) joined.fetch_sub(1);
  failedAt[static_cast<int>(client.step)].fetch_add(1);
  client.step = Step::Failed;
  failed.fetch_add(1);
  if (OverWebSockets()) webSockets->Reset(client.index);
  if (client.peer) {
    // ENet keeps the data pointer through a reset and raises no disconnect event for it; clearing
    // it keeps the dead connection from leading back to this client.
    client.peer->data = nullptr;
    enet_peer_reset(client.peer);
    client.peer = nullptr;
  }
}

void LoadWorker::SendTo(Client& client, const std::vector<std::uint8_t>& bytes, bool reliable) {
  // The reliable flag only matters for ENet; it is not passed on here.
  if (OverWebSockets()) return webSockets->Send(client.index, bytes);
  ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
  // ENet takes over the packet only when the send succeeds; after a failure it still belongs to
  // the caller.
  if (enet_peer_send(client.peer, reliable ? CHANNEL_RELIABLE : CHANNEL_UNRELIABLE, packet) < 0)
    enet_packet_destroy(packet);
}

void LoadWorker::OnConnect(Client& client) {
  switch (client.step) {
    case Step::NameConnecting:
    case Step::MasterConnecting: {
      // Both servers get the same kind of request, but by the second one the ticket and region are
      // those the name server replied with.
      const bool name = client.step == Step::NameConnecting;
      Authenticate request;
      request.requestId = 1;
      request.role = name ? AuthRole::NameServer : AuthRole::MasterServer;
      request.appId = APP_ID;
      request.appVersion = "1";
      request.region = client.region;
      request.ticket = client.ticket;
      request.nickname = "load" + std::to_string(client.index);
      SendTo(client, Encode(request));
      client.step = name ? Step::NameAuthenticating : Step::MasterAuthenticating;
      break;
    }
    case Step::GameConnecting: {
      JoinGame request;
      request.requestId = 3;
      // Both partners build the same room name, so the mode alone tells who opens the room on the
      // game server.
      request.mode = client.creator ? JoinMode::Create : JoinMode::Join;
      request.appId = APP_ID;
      request.appVersion = "1";
      request.region = client.region;
      request.ticket = client.ticket;
      request.roomName = config.roomPrefix + std::to_string(client.room);
      request.options.maxPlayers = 2;
      request.nickname = "load" + std::to_string(client.index);
      SendTo(client, Encode(request));
      client.step = Step::GameJoining;
      break;
    }
    default: break;
  }
}

// Replies are matched by the client's step and the message type, not by request id; one that does
// not fit the step is ignored.
void LoadWorker::OnReceive(Client& client, const std::uint8_t* data, std::size_t size) {
  DecodeResult decoded = Decode(data, size);
  if (!decoded.ok) {
    errors.fetch_add(1);
    return;
  }
  Message& message = decoded.message;
  if (auto* relay = std::get_if<EventRelay>(&message)) {
    relayedInAll.fetch_add(1, std::memory_order_relaxed);
    // Events sent before measuring began but arriving after it are counted here and not in sent,
    // so the two totals can differ slightly.
    if (!measuring.load(std::memory_order_relaxed)) return;
    const ValueArray& content = relay->payload.AsArray();
    if (content.empty()) return;
    // The first value is the NowNs reading Run put in when sending. Partners live in the same
    // worker, so both readings come from one clock.
    const std::uint64_t sentAt = static_cast<std::uint64_t>(content[0].AsInt());
    histogram.Add(NowNs() - sentAt);
    received.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  if (std::holds_alternative<ErrorReply>(message)) {
    errors.fetch_add(1);
    // Before the room is reached, an error means the awaited reply will not come, so the client is
    // given up; inside the room it is only counted.
    if (client.step != Step::InRoom) Fail(client);
    return;
  }
  switch (client.step) {
    case Step::NameAuthenticating:
      if (auto* reply = std::get_if<AuthenticateReply>(&message)) {
        client.ticket = reply->ticket;
        client.region = reply->region;
        // Port 0 stands for the server just spoken to: a reply of 0 on port 5000 leads to a new
        // connection to 5000.
        client.masterPort = reply->masterPort == 0 ? client.currentPort : reply->masterPort;
        // Set before hanging up, because OnDisconnect picks the next connection by this step and
        // treats a close in other steps as a failure.
        client.step = Step::NameClosing;
        Hangup(client);
      }
      break;
    case Step::MasterAuthenticating:
      if (std::holds_alternative<AuthenticateReply>(message)) {
        if (client.creator) {
          CreateRoom request{2, config.roomPrefix + std::to_string(client.room), {}};
          request.options.maxPlayers = 2;
          // Equal times make the creator's wait for a partner zero when the join time is worked
          // out.
          client.matchmakingSinceNs = client.readyToMatchNs = NowNs();
          SendTo(client, Encode(request));
          client.step = Step::Matchmaking;
        } else {
          client.step = Step::WaitingForPartner;  // joins once the room exists
          client.readyToMatchNs = NowNs();
        }
      }
      break;
    case Step::Matchmaking:
      if (auto* address = std::get_if<RoomAddress>(&message)) {
        client.gamePort = address->gamePort == 0 ? client.currentPort : address->gamePort;
        client.step = Step::MasterClosing;
        Hangup(client);
      }
      break;
    case Step::GameJoining:
      if (std::holds_alternative<GameJoined>(message)) {
        client.step = Step::InRoom;
        joined.fetch_add(1);
        const std::uint64_t nowNs = NowNs();
        matchmaking.Add(nowNs - client.matchmakingSinceNs);
        // The joiner's idle wait is not charged to the servers. Started at 0 ms, ready at 20,
        // asking at 50 and joined at 65, it records 15 ms of matchmaking and 65 - 30 = 35 ms of
        // joining.
        const std::uint64_t waitedForPartnerNs = client.matchmakingSinceNs - client.readyToMatchNs;
        joining.Add(nowNs - client.startedAtNs - waitedForPartnerNs);
      }
      break;
    default: break;
  }
}

void LoadWorker::Hangup(Client& client) {
  if (OverWebSockets()) webSockets->Close(client.index);
  else enet_peer_disconnect(client.peer, 0);
}

void LoadWorker::OnDisconnect(Client& client) {
  // The connection is already gone, so it is cleared before Connect stores a new peer or Fail
  // tries to reset the old one.
  client.peer = nullptr;
  switch (client.step) {
    case Step::NameClosing: Connect(client, client.masterPort, Step::MasterConnecting); break;
    case Step::MasterClosing: Connect(client, client.gamePort, Step::GameConnecting); break;
    default: Fail(client); break;
  }
}

void LoadWorker::ServiceENet() {
  // Waits for datagrams, then reads all that wait in one service call (no event to
  // fill: ENet queues them instead of stopping at the first), so that the load threads'
  // own peer walks do not grow with the events they take in.
  if (!config.busyPoll) {
    enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
    // Sleeps at most 1 ms, so Run still gets to its ticks and due sends when nothing arrives;
    // busyPoll skips the wait and spins.
    enet_socket_wait(host->socket, &condition, 1);
  }
  enet_host_service(host, nullptr, 0);
  ENetEvent event;
  int result = enet_host_check_events(host, &event);
  while (result > 0) {
    Client* client = event.peer ? static_cast<Client*>(event.peer->data) : nullptr;
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT:
        if (client) OnConnect(*client);
        break;
      case ENET_EVENT_TYPE_RECEIVE:
        if (client) OnReceive(*client, event.packet->data, event.packet->dataLength);
        // A received packet belongs to the caller, so it is freed even when no client is attached
        // any more.
        enet_packet_destroy(event.packet);
        break;
      case ENET_EVENT_TYPE_DISCONNECT:
        // Ignores the end of an older connection once the client holds another peer.
        if (client && client->peer == event.peer) OnDisconnect(*client);
        break;
      case ENET_EVENT_TYPE_NONE: break;
    }
    result = enet_host_check_events(host, &event);
  }
}

void LoadWorker::Run() {
  std::mt19937_64 random(static_cast<std::uint64_t>(index) * 7919 + 1);
  // 20 events per second give an interval of 50,000,000 ns; a rate of 0 or less is treated as 1,
  // which avoids dividing by zero.
  const std::uint64_t intervalNs = 1'000'000'000ull / static_cast<std::uint64_t>(std::max(1, config.eventsPerSecond));
  std::uniform_int_distribution<std::uint64_t> offset(0, intervalNs - 1);
  bool wasSending = false;
  std::uint64_t lastTickNs = 0;
  double arrivals = 0;  // clients this worker may start now, when paced
  while (!stopping) {
    if (OverWebSockets()) webSockets->Poll(1);
    else ServiceENet();

    const std::uint64_t nowNs = NowNs();
    if (nowNs - lastTickNs >= 5'000'000) {
      lastTickNs = nowNs;
      // Ramp up: a few new connections per tick, with a bounded number in flight.
      int pending = 0;
      for (const Client& client : clients) pending += IsPending(client) ? 1 : 0;
      int allowed = config.connectsPerTick;
      if (config.connectsPerSecond > 0) {
        // The 0.005 matches the 5 ms tick: 100 connects per second add 0.5 a tick, so one client
        // may start every second tick. The cap limits how much unused allowance can pile up.
        arrivals = std::min(arrivals + config.connectsPerSecond * 0.005, 2.0 * config.connectsPerTick);
        allowed = std::min(allowed, static_cast<int>(arrivals));
        arrivals -= allowed;
      }
      for (int started = 0; started < allowed && pending < config.maxPendingJoins && nextToStart < clients.size();
           ++started, ++pending) {
        // The index only moves forward, so each client is started once and a failed one is not
        // retried.
        Client& next = clients[nextToStart++];
        // Partners get consecutive entries and so enter by different ports when there are several:
        // with three ports, room 7 uses indexes 14 % 3 = 2 and 15 % 3 = 0.
        const std::size_t entry = static_cast<std::size_t>(next.room) * 2 + (next.creator ? 0 : 1);
        next.startedAtNs = NowNs();
        Connect(next, config.entryPorts[entry % config.entryPorts.size()], Step::NameConnecting);
      }
      for (Client& client : clients) {
        // Without this a joiner whose creator failed would wait forever.
        if (client.step == Step::WaitingForPartner && Partner(client).step == Step::Failed) Fail(client);
        if (client.step != Step::WaitingForPartner || Partner(client).step != Step::InRoom) continue;
        client.matchmakingSinceNs = NowNs();
        SendTo(client, Encode(JoinRoom{2, config.roomPrefix + std::to_string(client.room)}));
        client.step = Step::Matchmaking;
      }
    }

    const bool sendingNow = sending.load(std::memory_order_relaxed);
    // When sending switches on, each client gets a random first send time within one interval, so
    // they do not all fire together.
    if (sendingNow && !wasSending)
      for (Client& client : clients) client.nextSendNs = nowNs + offset(random);
    wasSending = sendingNow;
    if (sendingNow) {
      const bool counting = measuring.load(std::memory_order_relaxed);
      for (Client& client : clients) {
        // An event raised while the partner is absent would have nobody to measure it.
        if (client.step != Step::InRoom || Partner(client).step != Step::InRoom || nowNs < client.nextSendNs) continue;
        // Steps on from the planned time rather than from now, so small delays do not lower the
        // rate.
        client.nextSendNs += intervalNs;
        if (client.nextSendNs < nowNs) client.nextSendNs = nowNs + intervalNs;  // fell behind: do not burst
        RaiseEvent event{1, Receivers::Others, Value(ValueArray{Value(static_cast<std::int64_t>(NowNs()))})};
        SendTo(client, Encode(event));
        sentInAll.fetch_add(1, std::memory_order_relaxed);
        if (counting) sent.fetch_add(1, std::memory_order_relaxed);
      }
    }
    if (host) {
      // Sends what this round queued at once; left to the next service call, it would wait and add
      // to the measured latency.
      enet_host_flush(host);
      // The host's own totals are plain fields changed by this thread; the atomic copies let other
      // threads read them.
      datagramsIn.store(host->totalReceivedPackets, std::memory_order_relaxed);
      datagramsOut.store(host->totalSentPackets, std::memory_order_relaxed);
    }
  }
  if (OverWebSockets()) return webSockets.reset();
  // Tells the servers at once without waiting for an answer, as no loop is left to handle a
  // disconnect event.
  for (Client& client : clients)
    if (client.peer) enet_peer_disconnect_now(client.peer, 0);
  enet_host_flush(host);
}

}  // namespace roomd_load

/*
 * Brings up the whole server process and takes it down again. Start checks the configuration,
 * opens the listeners, optionally joins a cluster through Redis and opens a WebSocket door, and
 * only then starts the threads. The parts share one ServerContext, which holds the configuration,
 * tickets, directory and stop flags. Stopping takes two steps: RequestStop raises the flag, and
 * Wait joins the threads before the door and the node registry are stopped.
 */
#include "roomservice/server/RoomServer.h"

#include <enet/enet.h>

#include <algorithm>
#include <map>
#include <set>

#include "roomservice/protocol/Limits.h"
#include "roomservice/server/Listener.h"
#include "roomservice/server/NodeRegistry.h"
#include "roomservice/server/RedisClient.h"
#include "roomservice/server/RedisRoomDirectory.h"
#include "roomservice/server/RedisTicketShare.h"
#include "roomservice/server/ServerContext.h"
#include "roomservice/server/ServiceThread.h"
#include "roomservice/server/TicketSigner.h"
#include "roomservice/server/WebSocketDoor.h"

namespace roomservice::server {

// Returns the first problem found as text for the operator, or an empty string when the
// configuration can be used. Start relies on these ranges, for example on at least one listener
// existing.
std::string ValidateConfig(const ServerConfig& config) {
  if (config.listenerCount < 1 || config.listenerCount > 64) return "listener count must be 1 to 64";
  if (config.serviceThreads < 1 || config.serviceThreads > 64) return "service threads must be 1 to 64";
  if (config.wsThreads < 1 || config.wsThreads > 64) return "WebSocket threads must be 1 to 64";
  if (config.wsTlsCert.empty() != config.wsTlsKey.empty())
    return "a TLS certificate for WebSockets needs its key, and a key its certificate";
  if (config.serviceRoundGapUs > 10000) return "the service round gap must be at most 10000 microseconds";
  if (config.peersPerListener < 1 || config.peersPerListener > static_cast<int>(ENET_PROTOCOL_MAXIMUM_PEER_ID))
    return "peers per listener must be 1 to " + std::to_string(ENET_PROTOCOL_MAXIMUM_PEER_ID);
  if (config.regions.empty()) return "at least one region is needed";
  // An insert that reports an existing element reveals a region given twice.
  std::set<std::string> seen;
  for (const std::string& region : config.regions) {
    if (region.empty() || region.size() > protocol::MAX_REGION_BYTES - 2) return "bad region code '" + region + "'";
    if (!seen.insert(region).second) return "region '" + region + "' given twice";
  }
  if (config.maxPlayersPerRoom < 1 || config.maxPlayersPerRoom > 255) return "players per room must be 1 to 255";
  if (config.maxMessageBytes < 256 || config.maxMessageBytes > protocol::MAX_MESSAGE_BYTES)
    return "message size limit must be 256 to " + std::to_string(protocol::MAX_MESSAGE_BYTES);
  if (config.maxNicknameBytes > protocol::MAX_NICKNAME_BYTES) return "nickname limit too large";
  if (config.maxRoomNameBytes < 1 || config.maxRoomNameBytes > protocol::MAX_ROOM_NAME_BYTES)
    return "room name limit must be 1 to " + std::to_string(protocol::MAX_ROOM_NAME_BYTES);
  if (config.maxMessagesPerSecond <= 0 || config.messageBurst < 1) return "message rate limits must be positive";
  if (config.maxTickets < 1) return "the ticket store must hold at least one ticket";
  if (config.peerTimeoutMs < 200) return "peer time-out must be at least 200 ms";
  if (config.lobbyUpdateMs < 10) return "lobby update interval must be at least 10 ms";
  if (config.maxPlayerTtlMs < 0 || config.maxEmptyRoomTtlMs < 0) return "time-to-live limits must not be negative";
  // Cluster settings have their own checks, whose answer is final. Without a cluster the ticket
  // key is optional, but one that is given must still be long enough.
  if (config.cluster.Enabled()) return ValidateClusterConfig(config.cluster);
  if (!config.cluster.ticketKey.empty() && config.cluster.ticketKey.size() < TicketSigner::MIN_KEY_BYTES)
    return TicketKeyTooShort();
  return "";
}

RoomServer::RoomServer(ServerConfig config) : context(std::make_unique<ServerContext>(std::move(config))) {}

// The threads use the listeners and the context by pointer or reference, so they have to end
// before the members are destroyed.
RoomServer::~RoomServer() {
  RequestStop();
  Wait();
}

bool RoomServer::Start(std::string& error) {
  error = ValidateConfig(context->config);
  if (!error.empty()) return false;
  if (enet_initialize() != 0) {
    error = "ENet could not be initialised";
    return false;
  }
  const ServerConfig& config = context->config;
  // With a key tickets carry their own proof: every node of a region, and this one after a
  // restart, checks them without a store. Random tickets from before are still looked up.
  if (!config.cluster.ticketKey.empty()) {
    ticketSigner = std::make_unique<TicketSigner>(config.cluster.ticketKey);
    context->tickets.SetSigner(ticketSigner.get());
  }
  // The first listener is the entry and takes the configured port. With port 5055 and a negative
  // internal base, listeners 1 and 2 get 5056 and 5057; with a base of 7000 they get 7000 and
  // 7001. In the other cases they pass 0.
  for (int index = 0; index < config.listenerCount; ++index) {
    std::uint16_t port = 0;
    if (index == 0) port = config.port;
    else if (config.port != 0 && config.internalPortBase < 0) port = static_cast<std::uint16_t>(config.port + index);
    else if (config.internalPortBase > 0) port = static_cast<std::uint16_t>(config.internalPortBase + index - 1);
    auto listener = std::make_unique<Listener>(*context, index);
    if (!listener->Open(port, error)) {
      listeners.clear();
      return false;
    }
    listeners.push_back(std::move(listener));
  }
  // Comes after the listeners are open, because the ports announced to other nodes are read from
  // them.
  if (config.cluster.Enabled() && !StartCluster(error)) {
    listeners.clear();
    return false;
  }
  if (config.wsPort != 0 && !OpenWebSocketDoor(error)) {
    listeners.clear();
    return false;
  }
  // More threads than listeners would have nothing to serve: 8 threads and 3 listeners give 3.
  // Each listener goes to exactly one thread, which is what lets a Room work without locks.
  const int threadCount = std::min(config.serviceThreads, config.listenerCount);
  std::vector<std::vector<Listener*>> served(static_cast<std::size_t>(threadCount));
  for (auto& listener : listeners)
    served[static_cast<std::size_t>(ServiceThread::ThreadOf(listener->Index(), threadCount))].push_back(listener.get());
  for (auto& share : served) threads.push_back(std::make_unique<ServiceThread>(*context, std::move(share)));
  for (auto& thread : threads) thread->Start();
  // The door was opened earlier so that a failure could still stop the start; it begins work once
  // the service threads are running.
  if (door) door->Start();
  return true;
}

// Routes lead from a listener's port to its inbox by raw pointer, so the listeners must outlive
// the door's work.
bool RoomServer::OpenWebSocketDoor(std::string& error) {
  std::map<std::uint16_t, WebSocketInbox*> routes;
  for (auto& listener : listeners) routes[listener->Port()] = &listener->WebSocketSessions();
  // Behind a public port other nodes hand out, the entry is reached at that port too.
  const std::uint16_t publicPort = context->config.cluster.publicPort;
  // If the entry listens on 9000 behind public port 443, both numbers lead to it. A listener that
  // really has the public port keeps its own route.
  if (publicPort != 0 && !routes.count(publicPort)) routes[publicPort] = routes[listeners.front()->Port()];
  door = std::make_unique<WebSocketDoor>(context->config, std::move(routes));
  if (door->Open(error)) return true;
  // Without a door object, WebSocketPort reports 0 and Wait has nothing to stop.
  door.reset();
  return false;
}

bool RoomServer::StartCluster(std::string& error) {
  const ClusterConfig& cluster = context->config.cluster;
  std::string redisHost;
  std::uint16_t redisPort = 0;
  if (!ParseHostPort(cluster.redisAddress, redisHost, redisPort, false)) {
    error = "the Redis address must be HOST:PORT";
    return false;
  }
  // Clients of other nodes reach each listener at the public host: the entry at the public
  // port, the others at their own ports.
  std::vector<std::uint16_t> ports = Ports();
  if (cluster.publicPort != 0) ports.front() = cluster.publicPort;
  redis = std::make_unique<RedisClient>(redisHost, redisPort, cluster.redisPassword, cluster.redisTimeoutMs);
  auto directory = std::make_unique<RedisRoomDirectory>(*redis, cluster.nodeId, cluster.publicHost, cluster.seatHoldMs);
  directory->SetListenerPorts(ports);
  ticketShare = std::make_unique<RedisTicketShare>(*redis);
  context->tickets.SetShare(ticketShare.get());
  // The callback captures the context, not the server object; the context lives on the heap, so
  // its address is stable.
  ServerContext* shared = context.get();
  registry =
      std::make_unique<NodeRegistry>(cluster, context->config.regions, *redis, *directory, context->tickets, [shared] {
        // Promised places count as load beside the live sessions: listeners with 10 and 5 sessions
        // and 2 promises make 17.
        NodeLoad load;
        for (const auto& listener : shared->loads)
          load.sessions += listener->sessions.load() + listener->promised.load();
        return load;
      });
  registry->SetListenerPorts(ports);
  // Moving the pointer does not move the directory, so the reference the registry holds stays
  // valid. The swap happens before Start launches the service threads.
  context->directory = std::move(directory);
  context->registry = registry.get();
  registry->Start();
  redis->Warm(static_cast<std::size_t>(context->config.listenerCount));
  return true;
}

void RoomServer::RequestStop() { context->stopping = true; }

// Only marks the node as draining, here and in the registry; it neither raises the stop flag nor
// waits.
void RoomServer::Drain() {
  context->draining = true;
  if (registry) registry->Drain();
}

bool RoomServer::Draining() const { return context->draining.load(); }

bool RoomServer::SharesRegion() const { return registry != nullptr; }

// Blocks until the service threads end but does not ask them to; that is the task of RequestStop.
void RoomServer::Wait() {
  for (auto& thread : threads) thread->Join();
  // The listeners have told their WebSocket sessions; the door's threads end after them.
  if (door) door->Stop();
  // The rooms are closed (and out of the directory); now the node itself leaves.
  if (registry) registry->Stop();
}

std::uint16_t RoomServer::Port() const { return listeners.empty() ? 0 : listeners.front()->Port(); }

std::uint16_t RoomServer::WebSocketPort() const { return door ? door->Port() : 0; }

// Follows the listener order, so the front is the entry's port, which StartCluster may replace
// with the public one.
std::vector<std::uint16_t> RoomServer::Ports() const {
  std::vector<std::uint16_t> ports;
  for (const auto& listener : listeners) ports.push_back(listener->Port());
  return ports;
}

std::size_t RoomServer::ConnectedClients() const { return context->connectedPeers.load(); }

std::size_t RoomServer::RoomCount() const { return context->directory->RoomCount(); }

// The values are read one after another while the server runs, so they need not belong to the same
// instant.
MetricsSnapshot RoomServer::Metrics() const {
  MetricsSnapshot snapshot = context->metrics.Collect();
  snapshot.clients = ConnectedClients();
  snapshot.rooms = RoomCount();
  snapshot.draining = Draining();
  return snapshot;
}

}  // namespace roomservice::server

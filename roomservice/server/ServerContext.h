#pragma once
// What all listener threads of one process share: the configuration, the room directory,
// the ticket store, per-listener load figures and the stop flag. Everything here is either
// immutable after start, atomic, or locks internally.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "roomservice/server/QuotaTable.h"
#include "roomservice/server/RoomDirectory.h"
#include "roomservice/server/ServerConfig.h"
#include "roomservice/server/ServerMetrics.h"
#include "roomservice/server/TicketStore.h"

namespace roomservice::server {

class NodeRegistry;

struct ListenerLoad {
  std::atomic<int> sessions{0};
  std::atomic<int> rooms{0};
  // Clients sent here that have not connected yet. Without it, a burst of clients routed
  // within the same millisecond would all pick the same listener and overfill it.
  std::atomic<int> promised{0};
  std::atomic<std::uint16_t> port{0};
};

class ServerContext {
 public:
  explicit ServerContext(ServerConfig config)
      : config(std::move(config)),
        directory(CreateInMemoryRoomDirectory()),
        tickets(static_cast<std::uint64_t>(this->config.ticketLifetimeSeconds) * 1000, this->config.maxTickets,
                this->config.maxTicketsPerAddress),
        connectionsPerAddress(this->config.maxConnectionsPerAddress),
        roomsPerUser(this->config.maxRoomsPerUser),
        roomsPerAddress(this->config.maxRoomsPerAddress),
        metrics(this->config.listenerCount) {
    for (int index = 0; index < this->config.listenerCount; ++index) loads.push_back(std::make_unique<ListenerLoad>());
  }

  static std::uint64_t NowMs() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  }

  bool IsKnownRegion(const std::string& region) const {
    for (const std::string& known : config.regions)
      if (known == region) return true;
    return false;
  }

  // Players of different applications, versions or regions never meet.
  static std::string Scope(const std::string& appId, const std::string& appVersion, const std::string& region) {
    return appId + '\n' + appVersion + '\n' + region;
  }

  // The listener with the most free peer slots, counting clients already sent to it; the
  // pick is recorded as a promise that the listener redeems when a client connects.
  int PickListenerForNewClient() {
    const int picked = PickLeast([](const ListenerLoad& load) { return load.sessions.load() + load.promised.load(); });
    loads[picked]->promised.fetch_add(1);
    return picked;
  }

  const ServerConfig config;
  std::unique_ptr<RoomDirectory> directory;  // replaced by the shared one before serving, with Redis
  TicketStore tickets;
  NodeRegistry* registry = nullptr;  // set when the region is shared with other nodes
  std::vector<std::unique_ptr<ListenerLoad>> loads;
  std::atomic<std::size_t> connectedPeers{0};
  // What each source address and user holds over all listeners.
  QuotaTable connectionsPerAddress;
  QuotaTable roomsPerUser;
  QuotaTable roomsPerAddress;
  std::atomic<std::uint64_t> nextSessionId{1};  // unique over all listeners, for log lines
  std::atomic<bool> stopping{false};
  // Draining: no new rooms here; the running ones go on until they end.
  std::atomic<bool> draining{false};
  ServerMetrics metrics;

 private:
  // The entry listener (0) takes master and game sessions only when it is the only one:
  // otherwise it would fill up with players in rooms and turn new clients away.
  template <class Measure>
  int PickLeast(Measure measure) const {
    const int first = loads.size() > 1 ? 1 : 0;
    int best = first;
    int bestValue = measure(*loads[first]);
    for (int index = first + 1; index < static_cast<int>(loads.size()); ++index) {
      const int value = measure(*loads[index]);
      if (value < bestValue) {
        best = index;
        bestValue = value;
      }
    }
    return best;
  }
};

}  // namespace roomservice::server

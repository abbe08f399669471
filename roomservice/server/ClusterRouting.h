#pragma once
// Where matchmaking sends a client when the region is served by several nodes: new rooms
// to the least-loaded node, joins to the node that hosts the room, the master server to a
// node that serves the region. Without a node registry (one process) everything is local,
// spread over this process's listeners.

#include <cstdint>
#include <string>
#include <vector>

#include "roomservice/server/Room.h"
#include "roomservice/server/RoomDirectory.h"
#include "roomservice/server/ServerContext.h"
#include "roomservice/server/Session.h"

namespace roomservice::server {

class ClusterRouting {
 public:
  // `listenerIndex`: the listener the routed clients are talking to now.
  ClusterRouting(ServerContext& context, int listenerIndex) : context(context), index(listenerIndex) {}

  int ListenerIndex() const { return index; }

  Refusal MatchmakingRefusal() const;
  // `players`: the seats of the new room, which count as the chosen node's load at once.
  bool RouteNewRoom(std::string& host, std::uint16_t& port, Refusal& refusal, const Session& session, int players,
                    const std::string& roomName) const;
  void AdvertiseRoom(const RoomEntry& entry, std::string& host, std::uint16_t& port) const;
  void RouteMaster(const std::string& region, std::string& host, std::uint16_t& port) const;
  std::vector<std::string> ServedRegions() const;

 private:
  // The address a client reconnects to for a listener of this process.
  void Advertise(int targetListener, std::string& host, std::uint16_t& port) const;

  ServerContext& context;
  const int index;
};

}  // namespace roomservice::server

/*
 * Chooses the endpoint a client is sent to for a new room, an existing room or the master server.
 * With a registry the choice may be another node, whose host and port are copied out; otherwise it
 * ends at a listener of this process through Advertise. The load counters, draining flag and
 * directory are shared through the ServerContext.
 */
#include "roomservice/server/ClusterRouting.h"

#include "roomservice/server/NodeRegistry.h"

namespace roomservice::server {

using namespace protocol;

// A default Refusal means matchmaking may go on.
Refusal ClusterRouting::MatchmakingRefusal() const {
  if (context.directory->Available()) return {};
  return {ReturnCode::InternalError,
          "Matchmaking is unavailable for a moment: the region's room directory cannot be reached"};
}

// Returns true with host and port set, or false with refusal set and the endpoint untouched.
bool ClusterRouting::RouteNewRoom(std::string& host, std::uint16_t& port, Refusal& refusal, const Session& session,
                                  int players, const std::string& roomName) const {
  // Shared by the single-process path and by a registry choice that falls on this node, so a node
  // picked by the registry can still refuse because it is draining or full.
  auto local = [&] {
    if (context.draining.load()) {
      refusal = {ReturnCode::ServerFull, "This node is shutting down and takes no new rooms"};
      return false;
    }
    if (context.directory->RoomCount() >= context.config.maxRooms) {
      refusal = {ReturnCode::ServerFull, "The server cannot host more rooms"};
      return false;
    }
    Advertise(context.PickListenerForNewClient(), host, port);
    return true;
  };
  if (!context.registry) {
    // Without a registry the local directory knows every room, so a duplicate name can be refused
    // at once.
    if (context.directory->Find(session.scope, roomName)) {
      refusal = {ReturnCode::GameIdAlreadyExists, "A room with this name already exists"};
      return false;
    }
    return local();
  }
  // No round trip to Redis here: a name already in use is refused by the game server's
  // atomic add, which decides between two creators anyway.
  std::optional<NodeRoute> route = context.registry->PickNodeForNewRoom(session.region, players);
  if (!route) {
    // No route has two causes: a reachable directory means no node has space, an unreachable one
    // means the nodes cannot be judged.
    refusal = context.directory->Available()
                  ? Refusal{ReturnCode::ServerFull, "No node of this region takes new rooms at the moment"}
                  : MatchmakingRefusal();
    return false;
  }
  if (route->local) return local();
  host = route->host;
  port = route->port;
  return true;
}

void ClusterRouting::AdvertiseRoom(const RoomEntry& entry, std::string& host, std::uint16_t& port) const {
  // An entry without a node id counts as local.
  const bool local = !context.registry || entry.nodeId.empty() || entry.nodeId == context.config.cluster.nodeId;
  // A local entry whose listener index is out of range falls through to the address stored in the
  // entry.
  if (local && entry.listenerIndex >= 0 && entry.listenerIndex < static_cast<int>(context.loads.size())) {
    // Counted even when the room is on this same listener and Advertise returns a blank endpoint.
    context.loads[entry.listenerIndex]->promised.fetch_add(1);
    Advertise(entry.listenerIndex, host, port);
    return;
  }
  host = entry.host;
  port = entry.port;
}

void ClusterRouting::RouteMaster(const std::string& region, std::string& host, std::uint16_t& port) const {
  const bool servedHere = context.IsKnownRegion(region);
  // A node that serves the region and is not draining keeps the client, with no registry lookup.
  if (context.registry && (!servedHere || context.registry->IsDraining())) {
    std::optional<NodeRoute> route = context.registry->PickNodeForNewRoom(region, 1);
    if (route && !route->local) {
      host = route->host;
      port = route->port;
      return;
    }
  }
  // Also the fallback when no other node was found, even if this one is draining or does not serve
  // the region.
  Advertise(context.PickListenerForNewClient(), host, port);
}

std::vector<std::string> ClusterRouting::ServedRegions() const {
  if (context.registry) return context.registry->Regions();
  return context.config.regions;
}

// The target must be this listener or a valid index into context.loads, as it is not checked here.
// From listener 0, target 2 yields publicHost and the port in loads[2].
void ClusterRouting::Advertise(int targetListener, std::string& hostName, std::uint16_t& port) const {
  if (targetListener == index) {
    // Same listener: the client reconnects to the endpoint it already uses, which also
    // works through relays and port forwarding.
    hostName.clear();
    port = 0;
    return;
  }
  hostName = context.config.publicHost;
  port = context.loads[targetListener]->port.load();
}

}  // namespace roomservice::server

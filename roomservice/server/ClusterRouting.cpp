// Where matchmaking sends a client when the region is served by several nodes: new rooms
// to the least-loaded node, joins to the node that hosts the room, the master server to a
// node that serves the region. Without a node registry (one process) everything is local.

#include <algorithm>

#include "roomservice/server/Listener.h"
#include "roomservice/server/NodeRegistry.h"

namespace roomservice::server {

using namespace protocol;

Refusal Listener::MatchmakingRefusal() {
    if (context.directory->Available()) return {};
    return {ReturnCode::InternalError,
            "Matchmaking is unavailable for a moment: the region's room directory cannot be reached"};
}

bool Listener::RouteNewRoom(std::string& host, std::uint16_t& port, Refusal& refusal, const Session& session,
                            int players, const std::string& roomName) {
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

void Listener::AdvertiseRoom(const RoomEntry& entry, std::string& host, std::uint16_t& port) {
    const bool local = !context.registry || entry.nodeId.empty() || entry.nodeId == context.config.cluster.nodeId;
    if (local && entry.listenerIndex >= 0 && entry.listenerIndex < static_cast<int>(context.loads.size())) {
        context.loads[entry.listenerIndex]->promised.fetch_add(1);
        Advertise(entry.listenerIndex, host, port);
        return;
    }
    host = entry.host;
    port = entry.port;
}

void Listener::RouteMaster(const std::string& region, std::string& host, std::uint16_t& port) {
    const bool servedHere = context.IsKnownRegion(region);
    if (context.registry && (!servedHere || context.registry->IsDraining())) {
        std::optional<NodeRoute> route = context.registry->PickNodeForNewRoom(region, 1);
        if (route && !route->local) {
            host = route->host;
            port = route->port;
            return;
        }
    }
    Advertise(context.PickListenerForNewClient(), host, port);
}

std::vector<std::string> Listener::ServedRegions() {
    if (context.registry) return context.registry->Regions();
    return context.config.regions;
}

}  // namespace roomservice::server

#pragma once
// What players may ask of a new room, checked the same way by matchmaking (before the
// client is sent on) and by the game server (which makes the room).

#include <string>

#include "roomservice/protocol/Messages.h"
#include "roomservice/server/Room.h"
#include "roomservice/server/ServerConfig.h"

namespace roomservice::server {

// Checks room options against the server's limits and fills in defaults (maxPlayers 0).
Refusal NormalizeRoomOptions(protocol::RoomOptionsRecord& options, const ServerConfig& config);
// Room names players may use; "" is handled by the caller (the server picks a name).
Refusal CheckRoomName(const std::string& name, const ServerConfig& config);

}  // namespace roomservice::server

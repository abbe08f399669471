#pragma once
// The Redis keys of a region's shared directory. Every part that comes from outside is
// either a validated node id (letters, digits, underscores) or hex-encoded (scopes, room
// names), and tickets are hashed, so no player-chosen text can name, or collide with,
// another key. The Lua scripts (RedisScripts.h) build the same keys the same way.
//
//   bq:nodes                      set of node ids
//   bq:node:<id>                  hash: beat, host, ports ("entry,second,..."), sessions, rooms,
//                                 draining, regions (",eu,us,")
//   bq:noderooms:<id>             set of "<hex scope>:<room name>" hosted by that node
//   bq:rooms:<hex scope>          hash: room name -> record (RedisRecord)
//   bq:open:<hex scope>           set of joinable room names
//   bq:visible:<hex scope>        sorted set of visible room names (the lobby's list)
//   bq:version:<hex scope>        counter, bumped on every change of the scope's rooms
//   bq:claims:<hex scope>:<hex name>  sorted set: user id -> time the promised seat lapses
//   bq:ticket:<sha-256 of ticket> user id, expiring with the ticket

#include <string>

namespace roomservice::server::redis_keys {

inline const std::string PREFIX = "bq:";

inline std::string Nodes() { return PREFIX + "nodes"; }
// nodeId must have passed IsIdentifier (ValidateClusterConfig, or a check on read).
std::string Node(const std::string& nodeId);
std::string NodeRooms(const std::string& nodeId);

std::string ScopePart(const std::string& scope);  // hex
std::string Rooms(const std::string& scopePart);
std::string Open(const std::string& scopePart);
std::string Visible(const std::string& scopePart);
std::string Version(const std::string& scopePart);
std::string Claims(const std::string& scopePart, const std::string& roomName);
std::string ClaimsPrefix(const std::string& scopePart);  // Claims() without the hex name
std::string NodeRoomMember(const std::string& scopePart, const std::string& roomName);
std::string Ticket(const std::string& ticket);

}  // namespace roomservice::server::redis_keys

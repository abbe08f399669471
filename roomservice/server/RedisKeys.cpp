/*
 * Builds the key and member texts under which rooms, nodes, claims and tickets are stored. Callers
 * hex-encode a scope once with ScopePart and pass the result to the other builders.
 */
#include "roomservice/server/RedisKeys.h"

#include "roomservice/server/Digest.h"

namespace roomservice::server::redis_keys {

std::string Node(const std::string& nodeId) { return PREFIX + "node:" + nodeId; }
std::string NodeRooms(const std::string& nodeId) { return PREFIX + "noderooms:" + nodeId; }

std::string ScopePart(const std::string& scope) { return HexOf(scope); }
std::string Rooms(const std::string& scopePart) { return PREFIX + "rooms:" + scopePart; }
std::string Open(const std::string& scopePart) { return PREFIX + "open:" + scopePart; }
std::string Visible(const std::string& scopePart) { return PREFIX + "visible:" + scopePart; }
std::string Version(const std::string& scopePart) { return PREFIX + "version:" + scopePart; }
std::string ClaimsPrefix(const std::string& scopePart) { return PREFIX + "claims:" + scopePart + ":"; }
std::string Claims(const std::string& scopePart, const std::string& roomName) {
  return ClaimsPrefix(scopePart) + HexOf(roomName);
}
// The room name stays raw. Hex holds no colon, so the first colon ends the scope: scope "eu" and
// room "a:b" give "6575:a:b", which Resync splits correctly.
std::string NodeRoomMember(const std::string& scopePart, const std::string& roomName) {
  return scopePart + ":" + roomName;
}
std::string Ticket(const std::string& ticket) { return PREFIX + "ticket:" + Sha256Hex(ticket); }

}  // namespace roomservice::server::redis_keys

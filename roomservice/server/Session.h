#pragma once
// One connection as a listener sees it, over ENet (peer) or through the WebSocket door
// (webSocket); the roles never look at which. The first message decides the role the
// connection plays (name server, master server or game server); the fields of the other
// roles stay unused.

#include <cstdint>
#include <memory>
#include <string>

#include "roomservice/server/RateLimiter.h"

struct _ENetPeer;

namespace roomservice::server {

class Room;
class WebSocketLink;

enum class SessionRole { None, NameServer, MasterServer, GameServer };

struct Session {
  Session(_ENetPeer* peer, std::uint64_t id, std::string ip, std::string address, RateLimiter limiter,
          std::uint64_t connectedAtMs)
      : peer(peer),
        id(id),
        ip(std::move(ip)),
        address(std::move(address)),
        limiter(limiter),
        connectedAtMs(connectedAtMs) {}

  _ENetPeer* peer;                           // null for a WebSocket session
  std::shared_ptr<WebSocketLink> webSocket;  // null for an ENet session
  std::uint64_t id;
  std::string ip;       // the source address, for per-address quotas
  std::string address;  // "ip:port", for log lines
  RateLimiter limiter;
  std::uint64_t connectedAtMs;
  SessionRole role = SessionRole::None;
  bool closing = false;  // a disconnect was requested; further messages are ignored
  const char* closeReason = "";
  bool addressCounted = false;  // holds one of its address's connections (QuotaTable)
  bool logged = true;           // its opening and closing are logged (not for refused ones)

  // Set by authentication (master) or by joining (game).
  std::string userId;
  std::string scope;
  std::string region;
  std::string nickname;

  // Master server.
  bool inLobby = false;

  // Game server: the room and seat; null once the player left the room.
  Room* room = nullptr;
  std::int32_t actorNumber = 0;
};

}  // namespace roomservice::server

#pragma once
// The roles one listener serves, and the table that hands each client message to one of
// them. A connection's first message gives it its role (Authenticate: name or master
// server; JoinGame: game server); every later message is served only in the role its row
// of the table asks for, and any other is refused with NotAllowed and the row's reason.
//
// The transport (Listener) calls the hooks: a message arrived, time passed, a connection
// is gone, the server stops. Through the RoomHost it is handed, the roles answer; nothing
// here knows of ENet, so tests drive the roles with a host of their own and their own clock.

#include <cstdint>

#include "roomservice/protocol/Messages.h"
#include "roomservice/server/ClusterRouting.h"
#include "roomservice/server/GameRole.h"
#include "roomservice/server/LobbyRole.h"
#include "roomservice/server/MasterRole.h"
#include "roomservice/server/NameRole.h"
#include "roomservice/server/Room.h"
#include "roomservice/server/ServerContext.h"
#include "roomservice/server/Session.h"

namespace roomservice::server {

class Roles {
 public:
  // What a message needs of the session that sent it.
  enum class Need {
    NoRoleYet,  // the connection's first message
    MasterServer,
    GameServer,
    Seated,  // a game-server session that holds a seat in a room
  };

  Roles(RoomHost& host, ServerContext& context, int listenerIndex);

  void Dispatch(Session& session, protocol::Message& message, bool reliable, std::uint64_t nowMs);
  // Called every round of the listener: seats past their time-to-live and rooms that are
  // done every ROOM_TICK_MS, lobby lists at the configured interval.
  void Tick(std::uint64_t nowMs);
  // The connection is gone: its seat (kept for the player time-to-live) and its lobby.
  void SessionGone(Session& session, std::uint64_t nowMs);
  void Shutdown();

  // How long a session may keep its role before it is dropped (0: no limit). A connection
  // that never said who it is counts as one of no role.
  static std::uint64_t RoleTimeLimitMs(SessionRole role);

  const GameRole& Game() const { return game; }
  const LobbyRole& Lobby() const { return lobby; }

  static constexpr std::uint64_t ROOM_TICK_MS = 100;

 private:
  struct Route;
  struct Refused {
    const char* text = "";
    bool withRequestId = false;  // the refused message's own request id, or 0
  };
  static const Route* RouteOf(protocol::MessageType type, const Session& session, Refused& refused);

  RoomHost& host;
  ServerContext& context;
  const int listenerIndex;
  ClusterRouting routing;
  NameRole name;
  LobbyRole lobby;
  MasterRole master;
  GameRole game;
  std::uint64_t lastRoomTickMs = 0;
  std::uint64_t lastLobbyMs = 0;
};

}  // namespace roomservice::server

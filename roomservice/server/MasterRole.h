#pragma once
// The master-server role: authentication with a ticket from the name server, the player's
// nickname before a room, and matchmaking, which hands out the game server of a room
// (create, join by name, join at random). Its lobbies are LobbyRole's.

#include <cstdint>

#include "roomservice/server/LobbyRole.h"
#include "roomservice/server/Role.h"

namespace roomservice::server {

class MasterRole final : public Role {
 public:
  MasterRole(RoomHost& host, ServerContext& context, const ClusterRouting& routing, LobbyRole& lobby)
      : Role(host, context, routing), lobby(lobby) {}

  // An Authenticate addressed to the master server, the first message of the connection.
  void Authenticate(Session& session, const protocol::Authenticate& request, std::uint64_t nowMs);
  void SetNickname(Session& session, const protocol::SetNickname& request);
  void CreateRoom(Session& session, protocol::CreateRoom& request);
  void JoinRoom(Session& session, const protocol::JoinRoom& request);
  void JoinRandomRoom(Session& session, const protocol::JoinRandomRoom& request);

 private:
  LobbyRole& lobby;
};

}  // namespace roomservice::server

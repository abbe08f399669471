#pragma once
// The lobbies of a listener's master-server sessions: one per scope, each with its members
// and the room list they were last sent, so a refresh sends only the changes.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "roomservice/server/Role.h"

namespace roomservice::server {

class LobbyRole final : public Role {
 public:
  using Role::Role;

  void Join(Session& session, const protocol::JoinLobby& request);
  void Leave(Session& session, std::uint32_t requestId);
  // Ends the session's membership, if any (matchmaking, or the connection is gone).
  void Remove(Session& session);
  // Sends every lobby the changes of its scope's room list since its last refresh.
  void RefreshAll();

  std::size_t MemberCount(const std::string& scope) const;

 private:
  struct Lobby {
    std::vector<Session*> members;
    std::uint64_t version = 0;
    std::map<std::string, protocol::RoomListEntry> sent;
  };

  void Refresh(const std::string& scope, Lobby& lobby);

  std::unordered_map<std::string, Lobby> lobbies;  // by scope
};

}  // namespace roomservice::server

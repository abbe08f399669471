/*
 * Keeps, for each scope, the sessions sitting in its lobby and the room list they were last told.
 * Joining and the periodic refresh both go through Refresh, which compares the directory's visible
 * rooms with that list and broadcasts the difference. A scope's lobby appears with its first
 * member and goes with its last, so members hold raw pointers that Remove must take out before a
 * session dies.
 */
#include "roomservice/server/LobbyRole.h"

#include <algorithm>

namespace roomservice::server {

using namespace protocol;

namespace {
constexpr std::size_t LOBBY_LIST_LIMIT = 500;

// Counts are clamped before narrowing to a byte: 300 players are listed as 255, where a bare cast
// would give 44.
RoomListEntry ListEntryOf(const RoomEntry& entry) {
  return RoomListEntry{entry.name, static_cast<std::uint8_t>(std::clamp(entry.playerCount, 0, 255)),
                       static_cast<std::uint8_t>(std::clamp(entry.maxPlayers, 0, 255)), entry.isOpen, false};
}
}  // namespace

void LobbyRole::Join(Session& session, const JoinLobby& request) {
  if (!session.inLobby) {
    session.inLobby = true;
    lobbies[session.scope].members.push_back(&session);
  }
  host.Send(session, OkReply{request.requestId, static_cast<std::uint8_t>(MessageType::JoinLobby)}, true);
  Lobby& lobby = lobbies[session.scope];
  // The newcomer is already a member, so it may get this broadcast of changes just before its full
  // list. The full list is then built from what everyone now knows, so later changes apply to it
  // as well.
  Refresh(session.scope, lobby);
  RoomList full{true, {}};
  for (const auto& [name, entry] : lobby.sent) full.rooms.push_back(entry);
  host.Send(session, full, true);
}

void LobbyRole::Leave(Session& session, std::uint32_t requestId) {
  Remove(session);
  host.Send(session, OkReply{requestId, static_cast<std::uint8_t>(MessageType::LeaveLobby)}, true);
}

void LobbyRole::Remove(Session& session) {
  if (!session.inLobby) return;
  session.inLobby = false;
  auto found = lobbies.find(session.scope);
  if (found == lobbies.end()) return;
  auto& members = found->second.members;
  members.erase(std::remove(members.begin(), members.end(), &session), members.end());
  if (members.empty()) lobbies.erase(found);
}

void LobbyRole::Refresh(const std::string& scope, Lobby& lobby) {
  const std::uint64_t version = context.directory->Version(scope);
  if (version == lobby.version) return;
  lobby.version = version;
  std::map<std::string, RoomListEntry> current;
  for (const RoomEntry& entry : context.directory->ListVisible(scope, LOBBY_LIST_LIMIT))
    current.emplace(entry.name, ListEntryOf(entry));
  RoomList changes{false, {}};
  for (const auto& [name, entry] : current) {
    auto before = lobby.sent.find(name);
    if (before == lobby.sent.end() || !(before->second == entry)) changes.rooms.push_back(entry);
  }
  // A room that was sent but is no longer visible goes out once more with its removed flag set.
  for (const auto& [name, entry] : lobby.sent) {
    if (current.count(name)) continue;
    RoomListEntry removed = entry;
    removed.removed = true;
    changes.rooms.push_back(removed);
  }
  lobby.sent = std::move(current);
  if (!changes.rooms.empty()) host.Broadcast(lobby.members, changes, true);
}

void LobbyRole::RefreshAll() {
  for (auto& [scope, lobby] : lobbies) Refresh(scope, lobby);
}

std::size_t LobbyRole::MemberCount(const std::string& scope) const {
  auto found = lobbies.find(scope);
  return found == lobbies.end() ? 0 : found->second.members.size();
}

}  // namespace roomservice::server

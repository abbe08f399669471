/*
 * Creates, enters and closes the rooms of one listener, keeping the room map, the directory entry,
 * the creator's quota and the listener's room count in step. JoinGame resolves the ticket, then
 * either reserves quota and name before it builds a Room, or looks up an existing one. Leaving,
 * lost connections and ticks lead to CloseRoomIfDone, and CloseRoom gives back what creation took.
 * Both may destroy the Room, so a pointer to it must not be used after them.
 */
#include "roomservice/server/GameRole.h"

#include <spdlog/spdlog.h>

#include <vector>

#include "roomservice/server/NodeRegistry.h"
#include "roomservice/server/RoomRules.h"

namespace roomservice::server {

using namespace protocol;

namespace {
// The newline keeps the parts apart: scope "a" with name "bc" and scope "ab" with name "c" give
// different keys.
std::string RoomKey(const std::string& scope, const std::string& name) { return scope + '\n' + name; }

// Fills in only the scope and name, enough to tell TakeSeat which room is meant; the other fields
// keep their defaults.
RoomEntry SeatOf(const Room& room) {
  RoomEntry entry;
  entry.scope = room.Scope();
  entry.name = room.Name();
  return entry;
}
}  // namespace

void GameRole::JoinGame(Session& session, protocol::JoinGame& request, std::uint64_t nowMs) {
  auto refuse = [&](const Refusal& refusal) {
    host.SendError(session, request.requestId, MessageType::JoinGame, refusal.code, refusal.text);
  };
  std::string region = request.region;
  if (!CheckClient(session, request.requestId, MessageType::JoinGame, request.protocolVersion, request.appId,
                   request.appVersion, region))
    return;
  std::optional<std::string> userId = context.tickets.Resolve(request.ticket, nowMs);
  if (!userId) return refuse({ReturnCode::InvalidAuthentication, "Ticket is not valid"});
  // Set before the mode is chosen, because the quota calls and the room key below read them. They
  // stay set if the join is refused later.
  session.userId = *userId;
  session.region = region;
  session.scope = ServerContext::Scope(request.appId, request.appVersion, region);
  const std::string key = RoomKey(session.scope, request.roomName);

  if (request.mode == JoinMode::Create) {
    if (Refusal refusal = CheckRoomName(request.roomName, context.config)) return refuse(refusal);
    if (request.roomName.empty()) return refuse({ReturnCode::InvalidArgument, "Room name is empty"});
    if (Refusal refusal = NormalizeRoomOptions(request.options, context.config)) return refuse(refusal);
    // No quota is held yet, so the refusals before the first TryAcquire can simply return; later
    // ones must give back what was taken.
    if (context.draining.load())
      return refuse({ReturnCode::ServerFull, "This node is shutting down and takes no new rooms"});
    if (Refusal refusal = routing.MatchmakingRefusal()) return refuse(refusal);
    if (context.directory->RoomCount() >= context.config.maxRooms)
      return refuse({ReturnCode::ServerFull, "The server cannot host more rooms"});
    // One user or one address cannot take up the server's rooms: each holds a few at most.
    if (!context.roomsPerUser.TryAcquire(session.userId))
      return refuse({ReturnCode::ServerFull, "You have too many open rooms"});
    if (!context.roomsPerAddress.TryAcquire(session.ip)) {
      // The user's quota was taken just above and would stay used up if only the address were
      // refused.
      context.roomsPerUser.Release(session.userId);
      return refuse({ReturnCode::ServerFull, "Too many open rooms from this address"});
    }
    auto releaseQuota = [&] {
      context.roomsPerUser.Release(session.userId);
      context.roomsPerAddress.Release(session.ip);
    };
    // Listed with the creator's seat taken: no matchmaker may promise that seat meanwhile.
    RoomEntry entry{session.scope,          request.roomName,         index, 1, request.options.maxPlayers,
                    request.options.isOpen, request.options.isVisible};
    // The directory decides between two players creating the same name at once.
    if (rooms.count(key) || !context.directory->Add(entry)) {
      releaseQuota();
      // Asked again after the failed Add, so that a refusal which arose since the first check is
      // reported instead of a name clash.
      if (Refusal refusal = routing.MatchmakingRefusal()) return refuse(refusal);
      return refuse({ReturnCode::GameIdAlreadyExists, "A room with this name already exists"});
    }
    auto room = std::make_unique<Room>(host, session.scope, request.roomName, request.options, index, nowMs);
    // Taken before the move empties the unique_ptr; the Room itself stays at the same address once
    // the map owns it.
    Room* created = room.get();
    rooms.emplace(key, std::move(room));
    // Kept apart from the session, so that CloseRoom can release the right quota even after the
    // creator has left.
    creators.emplace(key, Creator{session.userId, session.ip});
    context.loads[index]->rooms.fetch_add(1);
    spdlog::info("room {} created in region {} on listener {} (max {} players)", request.roomName, region, index,
                 request.options.maxPlayers);
    // Every record of the room exists by now, so CloseRoom can undo the whole creation; it also
    // destroys the Room that created points to.
    if (Refusal refusal = created->Enter(session, request, true)) {
      CloseRoom(key, "creation refused");
      return refuse(refusal);
    }
  } else {
    // Only this listener's rooms are searched, so a room hosted on another one is answered as not
    // existing.
    auto found = rooms.find(key);
    if (found == rooms.end()) return refuse({ReturnCode::GameDoesNotExist, "Room does not exist"});
    Room& room = *found->second;
    // A new player takes a seat promised to it, or one nobody was promised.
    if (request.mode == JoinMode::Join && !context.directory->TakeSeat(SeatOf(room), session.userId, room.SeatCount()))
      return refuse({ReturnCode::GameFull, "Room is full: its free seats are promised to other players"});
    if (Refusal refusal = room.Enter(session, request, false)) {
      room.PublishEntry();  // the directory counted the seat it did not take
      return refuse(refusal);
    }
  }
  // Reached only once the session has entered a room, since each refusal above returns first.
  session.role = SessionRole::GameServer;
}

void GameRole::LeaveGame(Session& session, const protocol::LeaveGame& request, std::uint64_t nowMs) {
  // Held in a local so that the close check below still has the room, whatever Leave does to
  // session.room.
  Room* room = session.room;
  if (room) room->Leave(session, request.becomeInactive, nowMs);
  host.Send(session, OkReply{request.requestId, static_cast<std::uint8_t>(MessageType::LeaveGame)}, true);
  if (room) CloseRoomIfDone(room, nowMs);
}

void GameRole::CloseRoomIfDone(Room* room, std::uint64_t nowMs) {
  if (!room->ShouldClose(nowMs)) return;
  CloseRoom(RoomKey(room->Scope(), room->Name()), "no active players");
}

void GameRole::CloseRoom(const std::string& key, const char* why) {
  auto found = rooms.find(key);
  // An unknown key is ignored, so closing a room twice does not release its quota or lower the
  // count twice.
  if (found == rooms.end()) return;
  spdlog::info("room {} closed ({})", found->second->Name(), why);
  context.directory->Remove(found->second->Scope(), found->second->Name());
  if (auto creator = creators.find(key); creator != creators.end()) {
    context.roomsPerUser.Release(creator->second.userId);
    context.roomsPerAddress.Release(creator->second.ip);
    creators.erase(creator);
  }
  context.loads[index]->rooms.fetch_sub(1);
  // Comes last because it destroys the Room whose name and scope are read above.
  rooms.erase(found);
}

void GameRole::ConnectionLost(Session& session, std::uint64_t nowMs) {
  if (Room* room = session.room) {
    room->ConnectionLost(session, nowMs);
    CloseRoomIfDone(room, nowMs);
  }
}

void GameRole::Tick(std::uint64_t nowMs) {
  // Closing a room erases it from the map, which would invalidate the iterator of the loop, so
  // finished rooms are gathered first and closed afterwards.
  std::vector<Room*> done;
  for (auto& [key, room] : rooms)
    if (room->Tick(nowMs)) done.push_back(room.get());
  for (Room* room : done) CloseRoomIfDone(room, nowMs);
}

void GameRole::CloseAllForShutdown() {
  std::vector<std::string> keys;
  // Keys are copied for the same reason as in Tick: CloseRoom erases from the map while the second
  // loop runs.
  for (auto& [key, room] : rooms) keys.push_back(key);
  for (const std::string& key : keys) {
    // The room must still exist to detach its players, so this precedes CloseRoom, which is called
    // directly because shutdown does not depend on ShouldClose.
    rooms.at(key)->CloseForShutdown();
    CloseRoom(key, "server shutdown");
  }
}

}  // namespace roomservice::server

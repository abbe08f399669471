#pragma once
// The game-server role: the rooms a listener hosts, entering them (create, join, rejoin),
// leaving them, and closing those that are done, with the room quota their creators hold.
// The room operations themselves are Room's.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "roomservice/server/Role.h"

namespace roomservice::server {

class GameRole final : public Role {
 public:
  using Role::Role;

  // A JoinGame, the first message of the connection.
  void JoinGame(Session& session, protocol::JoinGame& request, std::uint64_t nowMs);
  void LeaveGame(Session& session, const protocol::LeaveGame& request, std::uint64_t nowMs);
  // The connection of a session is gone: a seated player becomes inactive or leaves.
  void ConnectionLost(Session& session, std::uint64_t nowMs);
  // Drops seats whose time-to-live ran out and closes the rooms that are then done.
  void Tick(std::uint64_t nowMs);
  // The server stops: every room closes, its players detached from it.
  void CloseAllForShutdown();

  std::size_t RoomCount() const { return rooms.size(); }

 private:
  void CloseRoomIfDone(Room* room, std::uint64_t nowMs);
  void CloseRoom(const std::string& key, const char* why);

  struct Creator {
    std::string userId;
    std::string ip;
  };
  std::unordered_map<std::string, std::unique_ptr<Room>> rooms;  // by scope + '\n' + name
  std::unordered_map<std::string, Creator> creators;             // by room key: whose quota a room uses
};

}  // namespace roomservice::server

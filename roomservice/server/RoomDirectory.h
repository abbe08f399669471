#pragma once
// Where the rooms of the service are: the shared list that matchmaking reads (join by name,
// join random, lobby lists) and that game servers write when a room is created, changes or
// goes away. Rooms are grouped by scope (application id, version and region): players of
// different scopes never meet.
//
// The interface is small on purpose so that a directory shared by several nodes (for
// example in Redis) can implement it; InMemoryRoomDirectory serves one process and
// RedisRoomDirectory a region of several nodes.
// Implementations must be safe to call from every listener thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace roomservice::server {

struct RoomEntry {
  std::string scope;
  std::string name;
  int listenerIndex = 0;  // the listener (game server) that hosts the room
  int playerCount = 0;    // active and inactive players (an inactive player keeps a seat)
  int maxPlayers = 0;
  bool isOpen = true;
  bool isVisible = true;
  // The node that hosts the room and where its clients reach that listener; nodeId is ""
  // for a room of this process when the directory is not shared.
  std::string nodeId = {};
  std::string host = {};
  std::uint16_t port = 0;

  bool IsJoinable() const { return isOpen && isVisible && playerCount < maxPlayers; }
  bool operator==(const RoomEntry&) const = default;
};

class RoomDirectory {
 public:
  virtual ~RoomDirectory() = default;

  // Adds a new room; false when its scope already has a room of that name.
  virtual bool Add(const RoomEntry& entry) = 0;
  // Replaces the entry of an existing room (same scope and name); unknown rooms are ignored.
  virtual void Update(const RoomEntry& entry) = 0;
  virtual void Remove(const std::string& scope, const std::string& name) = 0;

  virtual std::optional<RoomEntry> Find(const std::string& scope, const std::string& name) = 0;
  // One joinable room (open, visible, not full) picked uniformly at random, if any.
  virtual std::optional<RoomEntry> PickRandomJoinable(const std::string& scope) = 0;
  // Visible rooms of the scope, at most `limit`, in no particular order.
  virtual std::vector<RoomEntry> ListVisible(const std::string& scope, std::size_t limit) = 0;
  // Changes whenever the visible list of the scope may have changed (0: no rooms).
  virtual std::uint64_t Version(const std::string& scope) = 0;
  // Rooms hosted by this process (for a shared directory: by this node).
  virtual std::size_t RoomCount() = 0;

  // Matchmaking through a directory that several nodes share: a seat is promised before a
  // player is sent to a room, and the hosting game server redeems the promise, so two
  // nodes never send more players to a room than it has seats. The defaults suit a
  // directory of one process, whose game servers check the seats themselves.
  enum class Claim { Promised, Missing, Closed, Full, Unavailable };
  struct SeatClaim {
    Claim result = Claim::Missing;
    RoomEntry entry;
  };
  virtual SeatClaim ClaimSeat(const std::string& scope, const std::string& name, const std::string& /*userId*/) {
    std::optional<RoomEntry> entry = Find(scope, name);
    if (!entry) return {Claim::Missing, {}};
    if (!entry->isOpen) return {Claim::Closed, *entry};
    if (entry->playerCount >= entry->maxPlayers) return {Claim::Full, *entry};
    return {Claim::Promised, *entry};
  }
  virtual std::optional<RoomEntry> ClaimRandomSeat(const std::string& scope, const std::string& /*userId*/) {
    return PickRandomJoinable(scope);
  }
  // The hosting game server is about to seat userId with seatsTaken seats taken; false
  // when the free seats are promised to other players.
  virtual bool TakeSeat(const RoomEntry& /*entry*/, const std::string& /*userId*/, int /*seatsTaken*/) { return true; }
  // False while the shared store cannot be reached: no new matchmaking then.
  virtual bool Available() { return true; }
};

std::unique_ptr<RoomDirectory> CreateInMemoryRoomDirectory();

}  // namespace roomservice::server

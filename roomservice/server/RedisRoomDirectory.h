#pragma once
// The room directory of a region served by several nodes, kept in Redis (keys in
// RedisKeys.h, atomic steps in RedisScripts.h). Every node reads every room of the region;
// each node writes only the rooms it hosts, stamped with its node id and the address its
// clients use, so a master server on any node can send a player to the right game server.
//
// The rooms this node hosts are also kept here in memory. While Redis is lost, the running
// rooms go on and their changes are only kept locally; when Redis is back (also after a
// restart that lost everything) the node registry calls Resync(), which writes them again.

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "roomservice/server/RedisClient.h"
#include "roomservice/server/RoomDirectory.h"

namespace roomservice::server {

class RedisRoomDirectory final : public RoomDirectory {
 public:
  RedisRoomDirectory(RedisClient& redis, std::string nodeId, std::string publicHost, std::uint32_t seatHoldMs);

  // The port clients use for each listener of this node (entry first); set before serving.
  void SetListenerPorts(std::vector<std::uint16_t> ports);

  bool Add(const RoomEntry& entry) override;
  void Update(const RoomEntry& entry) override;
  void Remove(const std::string& scope, const std::string& name) override;
  std::optional<RoomEntry> Find(const std::string& scope, const std::string& name) override;
  std::optional<RoomEntry> PickRandomJoinable(const std::string& scope) override;
  std::vector<RoomEntry> ListVisible(const std::string& scope, std::size_t limit) override;
  std::uint64_t Version(const std::string& scope) override;
  std::size_t RoomCount() override;

  SeatClaim ClaimSeat(const std::string& scope, const std::string& name, const std::string& userId) override;
  std::optional<RoomEntry> ClaimRandomSeat(const std::string& scope, const std::string& userId) override;
  bool TakeSeat(const RoomEntry& entry, const std::string& userId, int seatsTaken) override;
  bool Available() override { return redis.IsReady(); }

  // Writes every room of this node again and drops this node's rooms that are no longer
  // here; false if Redis failed meanwhile. Called by the registry while not ready.
  bool Resync();
  // A change could not be written (Redis was not ready): a Resync is due.
  bool NeedsResync() const { return needsResync.load(); }
  // Starts a new version epoch, so lobbies refresh after Redis may have lost its counters.
  void NewEpoch() { epoch.fetch_add(1); }

  const std::string& NodeId() const { return nodeId; }

  // The record format of RedisScripts.h; exposed for tests.
  static std::string RecordOf(const RoomEntry& entry);
  static std::optional<RoomEntry> EntryOf(const std::string& scope, const std::string& name, const std::string& record);

 private:
  RoomEntry Stamped(const RoomEntry& entry) const;
  bool Write(const RoomEntry& stamped, bool create);

  RedisClient& redis;
  const std::string nodeId;
  const std::string publicHost;
  const std::uint32_t seatHoldMs;
  std::vector<std::uint16_t> listenerPorts;

  std::mutex mutex;
  std::map<std::pair<std::string, std::string>, RoomEntry> own;  // by scope and name, stamped
  std::map<std::string, std::uint64_t> lastVersions;             // by scope, for while Redis is lost
  std::atomic<bool> needsResync{false};
  std::atomic<std::uint64_t> epoch{1};
};

}  // namespace roomservice::server

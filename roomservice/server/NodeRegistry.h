#pragma once
// This node's membership in its region: a thread that beats (registers the node with its
// address, regions and load), takes nodes that stopped beating out of the directory with
// their rooms, and finds Redis back after it was lost (then registers again and writes the
// node's rooms once more). Matchmaking asks it for the least-loaded node of a region, which
// Redis picks and counts in one step, so that every node places against the same figures.
//
// Thread-safe: the serving threads call PickNodeForNewRoom, Regions and IsDraining.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "roomservice/server/ClusterConfig.h"
#include "roomservice/server/RedisClient.h"
#include "roomservice/server/RedisRoomDirectory.h"
#include "roomservice/server/TicketStore.h"

namespace roomservice::server {

struct NodeLoad {
  int sessions = 0;  // connections, and clients sent here that have not connected yet
};

// Where to send a client: a listener of some node of the region.
struct NodeRoute {
  std::string nodeId;
  std::string host;
  std::uint16_t port = 0;
  int listenerIndex = 0;
  bool local = false;  // this node: route by the process's own, exact load figures
};

class NodeRegistry {
 public:
  NodeRegistry(const ClusterConfig& config, std::vector<std::string> regions, RedisClient& redis,
               RedisRoomDirectory& directory, TicketStore& tickets, std::function<NodeLoad()> measureLoad);
  ~NodeRegistry();

  // The port clients use for each listener, entry first. Before Start.
  void SetListenerPorts(std::vector<std::uint16_t> ports);
  // Registers once (a Redis that cannot be reached yet is only logged; the thread keeps
  // trying) and starts the heartbeat thread.
  void Start();
  // Takes no new rooms from now on; said to the other nodes at once.
  void Drain();
  bool IsDraining() const { return draining.load(); }
  // Stops beating and takes this node and its remaining rooms out of the directory.
  void Stop();

  // The least-loaded node of the region that takes new rooms (fresh beat, not draining):
  // its connections at its last beat plus the players all nodes placed there since. The
  // `players` asked for (the seats of a new room, or one client) count there at once.
  // Nothing if there is none, or Redis cannot be reached.
  std::optional<NodeRoute> PickNodeForNewRoom(const std::string& region, int players);
  // Region codes served by the live nodes, this node's own first.
  std::vector<std::string> Regions();

 private:
  void Run();
  bool Beat();
  void Recover();
  void Reap();
  void RefreshNodes();

  const ClusterConfig config;
  const std::vector<std::string> ownRegions;
  RedisClient& redis;
  RedisRoomDirectory& directory;
  TicketStore& tickets;
  std::function<NodeLoad()> measureLoad;
  std::vector<std::uint16_t> listenerPorts;

  std::atomic<bool> draining{false};
  std::atomic<bool> registered{false};  // a beat went through since the last start or loss
  std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
  bool beatNow = false;
  std::vector<std::string> regions;              // guarded by mutex, as nextListener
  std::map<std::string, unsigned> nextListener;  // per node, to spread clients over its listeners
  std::thread thread;
};

}  // namespace roomservice::server

#pragma once
// This node's membership in its region: a thread that beats (registers the node with its
// address, regions and load), takes nodes that stopped beating out of the directory with
// their rooms, and finds Redis back after it was lost (then registers again and writes the
// node's rooms once more). Matchmaking asks it for the least-loaded node of a region, which it
// answers from the nodes' last beats (read once per beat) without a round trip to Redis.
//
// Thread-safe: the serving threads call PickNodeForNewRoom, Regions and IsDraining.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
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
    // its published connections plus the clients this node sent there since. Nothing if none.
    std::optional<NodeRoute> PickNodeForNewRoom(const std::string& region);
    // Region codes served by the live nodes, this node's own first.
    std::vector<std::string> Regions();

private:
    void Run();
    bool Beat();
    void Recover();
    void Reap();
    void RefreshNodes();
    std::optional<NodeRoute> PickFromSnapshot(const std::string& region);

    struct NodeInfo {
        std::string id;
        std::string host;
        std::vector<std::uint16_t> ports;  // entry first
        std::vector<std::string> regions;
        bool draining = false;
        int sessions = 0;
        std::uint64_t beatAtMs = 0;  // on this node's clock
        int sentSinceBeat = 0;       // clients this node sent there since the snapshot
        unsigned nextListener = 0;
    };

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
    std::vector<std::string> regions;  // guarded by mutex, as the snapshot below
    std::vector<NodeInfo> nodes;
    std::thread thread;
};

}  // namespace roomservice::server

#include "roomservice/server/NodeRegistry.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>

#include "roomservice/server/RedisKeys.h"
#include "roomservice/server/RedisScripts.h"
#include "roomservice/server/TextRules.h"

namespace roomservice::server {

namespace keys = redis_keys;
namespace scripts = redis_scripts;

namespace {
std::uint64_t NowMs() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
}  // namespace

NodeRegistry::NodeRegistry(const ClusterConfig& config, std::vector<std::string> regions, RedisClient& redis,
                           RedisRoomDirectory& directory, TicketStore& tickets, std::function<NodeLoad()> measureLoad)
    : config(config),
      ownRegions(std::move(regions)),
      redis(redis),
      directory(directory),
      tickets(tickets),
      measureLoad(std::move(measureLoad)),
      regions(ownRegions) {}

NodeRegistry::~NodeRegistry() { Stop(); }

void NodeRegistry::SetListenerPorts(std::vector<std::uint16_t> ports) { listenerPorts = std::move(ports); }

void NodeRegistry::Start() {
    Recover();
    if (redis.IsReady()) RefreshNodes();
    if (!redis.IsReady())
        spdlog::error("Redis at {}:{} cannot be reached: serving without matchmaking until it can", redis.Host(),
                      redis.Port());
    thread = std::thread([this] { Run(); });
}

void NodeRegistry::Drain() {
    if (draining.exchange(true)) return;
    std::lock_guard lock(mutex);
    beatNow = true;
    wake.notify_all();
}

void NodeRegistry::Stop() {
    {
        std::lock_guard lock(mutex);
        if (stopping) return;
        stopping = true;
        wake.notify_all();
    }
    if (thread.joinable()) thread.join();
    RedisReply reply = redis.ScriptAnyway(scripts::LEAVE, {keys::Nodes()}, {keys::PREFIX, config.nodeId});
    redis.SetReady(false);
    if (reply && !reply.IsError())
        spdlog::info("node {} left the directory ({} room(s) still listed were removed)", config.nodeId, reply.Integer());
    else
        spdlog::warn("node {} could not leave the directory (Redis lost); the other nodes remove it after {} ms",
                     config.nodeId, config.nodeTimeoutMs);
}

void NodeRegistry::Run() {
    std::unique_lock lock(mutex);
    while (!stopping) {
        wake.wait_for(lock, std::chrono::milliseconds(config.heartbeatMs), [this] { return stopping || beatNow; });
        if (stopping) break;
        beatNow = false;
        lock.unlock();
        if (!redis.IsReady() || redis.WasLost() || directory.NeedsResync()) Recover();
        else if (!Beat()) Recover();
        if (redis.IsReady()) {
            Reap();
            RefreshNodes();
        }
        lock.lock();
    }
}

bool NodeRegistry::Beat() {
    const NodeLoad load = measureLoad();
    std::string regionList = ",";
    for (const std::string& region : ownRegions) regionList += region + ",";
    std::string ports;
    for (std::uint16_t port : listenerPorts) ports += (ports.empty() ? "" : ",") + std::to_string(port);
    const std::vector<std::string> arguments = {config.nodeId,
                                                "host", config.publicHost,
                                                "ports", ports,
                                                "sessions", std::to_string(load.sessions),
                                                "rooms", std::to_string(directory.RoomCount()),
                                                "draining", draining ? "1" : "0",
                                                "regions", regionList};
    RedisReply reply = redis.ScriptAnyway(scripts::BEAT, {keys::Node(config.nodeId), keys::Nodes()}, arguments);
    if (!reply || reply.IsError()) return false;
    // Not registered before: removed by the others after a long pause, or Redis lost its data.
    if (reply.Integer() == 0 && registered) {
        spdlog::warn("node {} was not registered any more: writing its rooms again", config.nodeId);
        return false;
    }
    registered = true;
    return true;
}

void NodeRegistry::Recover() {
    const bool wasReady = redis.IsReady();
    redis.SetReady(false);
    redis.ClearLost();
    registered = false;
    if (!Beat()) return;
    directory.NewEpoch();
    if (!directory.Resync()) return;
    // Tickets too: those issued meanwhile, and all of them if Redis lost its data.
    if (!tickets.ShareAll(NowMs()) || redis.WasLost()) return;
    redis.SetReady(true);
    spdlog::info("node {} registered with Redis at {}:{} ({} room(s) listed){}", config.nodeId, redis.Host(),
                 redis.Port(), directory.RoomCount(), wasReady ? "" : "; matchmaking is open");
}

void NodeRegistry::Reap() {
    RedisReply reply = redis.Script(scripts::REAP, {keys::Nodes()},
                                    {keys::PREFIX, std::to_string(config.nodeTimeoutMs), config.nodeId});
    for (std::size_t index = 0; index < reply.Size(); ++index)
        spdlog::warn("node {} stopped beating for over {} ms: its rooms were removed from the directory",
                     reply.TextAt(index), config.nodeTimeoutMs);
}

namespace {
std::vector<std::string> SplitCommas(const std::string& list) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        if (comma > start) parts.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    return parts;
}
}  // namespace

void NodeRegistry::RefreshNodes() {
    RedisReply reply = redis.Script(scripts::NODES, {keys::Nodes()}, {keys::PREFIX});
    if (!reply) return;
    const std::uint64_t nowMs = NowMs();
    std::vector<std::string> seen = ownRegions;
    std::vector<NodeInfo> fresh;
    for (std::size_t index = 0; index + 6 < reply.Size(); index += 7) {
        // What other nodes wrote goes to clients and into routing: checked like any input.
        NodeInfo node;
        node.id = reply.TextAt(index);
        const long long ageMs = reply.IntegerAt(index + 1);
        if (!IsIdentifier(node.id) || ageMs < 0 || ageMs > static_cast<long long>(config.nodeTimeoutMs)) continue;
        node.beatAtMs = nowMs - static_cast<std::uint64_t>(ageMs);
        for (const std::string& code : SplitCommas(reply.TextAt(index + 2)))
            if (code.size() <= 14 && HasNoControlCharacters(code)) node.regions.push_back(code);
        node.draining = reply.TextAt(index + 3) == "1";
        node.sessions = static_cast<int>(std::clamp(reply.IntegerAt(index + 4), 0LL, 1LL << 30));
        node.host = reply.TextAt(index + 5);
        if (!HasNoControlCharacters(node.host)) continue;
        for (const std::string& port : SplitCommas(reply.TextAt(index + 6))) {
            const int value = std::atoi(port.c_str());
            if (value > 0 && value <= 65535) node.ports.push_back(static_cast<std::uint16_t>(value));
        }
        if (node.ports.empty()) continue;
        for (const std::string& code : node.regions)
            if (std::find(seen.begin(), seen.end(), code) == seen.end()) seen.push_back(code);
        fresh.push_back(std::move(node));
    }
    std::lock_guard lock(mutex);
    for (NodeInfo& node : fresh)
        for (const NodeInfo& old : nodes)
            if (old.id == node.id) node.nextListener = old.nextListener;
    nodes = std::move(fresh);
    regions = std::move(seen);
}

std::vector<std::string> NodeRegistry::Regions() {
    std::lock_guard lock(mutex);
    return regions;
}

std::optional<NodeRoute> NodeRegistry::PickNodeForNewRoom(const std::string& region) {
    // A node picked from the snapshot may have begun to drain since: one cheap look at its
    // record says so, and then the next best is taken.
    for (std::size_t attempt = 0; attempt < 4; ++attempt) {
        std::optional<NodeRoute> route = PickFromSnapshot(region);
        if (!route || route->local) return route;
        RedisReply reply = redis.Command({"HGET", keys::Node(route->nodeId), "draining"});
        if (!reply) return std::nullopt;
        if (reply.Text() == "0") return route;
        std::lock_guard lock(mutex);
        for (NodeInfo& node : nodes)
            if (node.id == route->nodeId) node.draining = true;
    }
    return std::nullopt;
}

std::optional<NodeRoute> NodeRegistry::PickFromSnapshot(const std::string& region) {
    if (!redis.IsReady()) return std::nullopt;
    // Placement avoids a node that missed two beats; its rooms stay listed until the time-out.
    const std::uint64_t freshMs = std::min<std::uint64_t>(config.nodeTimeoutMs, 2 * config.heartbeatMs + config.heartbeatMs / 2);
    const std::uint64_t nowMs = NowMs();
    const int ownSessions = measureLoad().sessions;
    std::lock_guard lock(mutex);
    NodeInfo* best = nullptr;
    int bestLoad = 0;
    for (NodeInfo& node : nodes) {
        const bool self = node.id == config.nodeId;
        if (self ? draining.load() : node.draining) continue;
        if (!self && nowMs - node.beatAtMs > freshMs) continue;
        if (std::find(node.regions.begin(), node.regions.end(), region) == node.regions.end()) continue;
        // This node's own figure is live; the others' are their last beat plus what was sent since.
        const int load = self ? ownSessions : node.sessions + node.sentSinceBeat;
        if (!best || load < bestLoad || (load == bestLoad && self)) {
            best = &node;
            bestLoad = load;
        }
    }
    if (!best) return std::nullopt;
    NodeRoute route;
    route.nodeId = best->id;
    route.host = best->host;
    route.local = best->id == config.nodeId;
    if (route.local) return route;
    if (route.host.empty()) return std::nullopt;
    ++best->sentSinceBeat;
    // The entry listener takes no games while there are others; spread over the rest in turn.
    const unsigned count = static_cast<unsigned>(best->ports.size());
    const unsigned first = count > 1 ? 1 : 0;
    route.listenerIndex = static_cast<int>(first + best->nextListener++ % (count - first));
    route.port = best->ports[static_cast<std::size_t>(route.listenerIndex)];
    return route;
}

}  // namespace roomservice::server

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
    if (redis.IsReady()) RefreshRegions();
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
            RefreshRegions();
        }
        lock.lock();
    }
}

bool NodeRegistry::Beat() {
    const NodeLoad load = measureLoad();
    std::string regionList = ",";
    for (const std::string& region : ownRegions) regionList += region + ",";
    std::vector<std::string> arguments = {config.nodeId,
                                          "host", config.publicHost,
                                          "listeners", std::to_string(listenerPorts.size()),
                                          "sessions", std::to_string(load.sessions),
                                          "rooms", std::to_string(directory.RoomCount()),
                                          "promised", "0",
                                          "draining", draining ? "1" : "0",
                                          "regions", regionList};
    for (std::size_t index = 0; index < listenerPorts.size(); ++index) {
        arguments.push_back("p" + std::to_string(index));
        arguments.push_back(std::to_string(listenerPorts[index]));
        arguments.push_back("l" + std::to_string(index));
        arguments.push_back(std::to_string(index < load.listenerSessions.size() ? load.listenerSessions[index] : 0));
    }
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

void NodeRegistry::RefreshRegions() {
    RedisReply reply = redis.Script(scripts::NODES, {keys::Nodes()}, {keys::PREFIX});
    if (!reply) return;
    std::vector<std::string> seen = ownRegions;
    for (std::size_t index = 0; index + 5 < reply.Size(); index += 6) {
        if (reply.IntegerAt(index + 1) > static_cast<long long>(config.nodeTimeoutMs)) continue;
        const std::string list = reply.TextAt(index + 2);
        std::size_t start = 0;
        while (start < list.size()) {
            std::size_t comma = list.find(',', start);
            if (comma == std::string::npos) comma = list.size();
            const std::string code = list.substr(start, comma - start);
            // Region codes another node wrote go to clients: the same rules as our own.
            if (!code.empty() && code.size() <= 14 && HasNoControlCharacters(code) &&
                std::find(seen.begin(), seen.end(), code) == seen.end())
                seen.push_back(code);
            start = comma + 1;
        }
    }
    std::lock_guard lock(mutex);
    regions = std::move(seen);
}

std::vector<std::string> NodeRegistry::Regions() {
    std::lock_guard lock(mutex);
    return regions;
}

std::optional<NodeRoute> NodeRegistry::PickNodeForNewRoom(const std::string& region, const std::string& scope,
                                                          const std::string& roomName, bool* nameTaken) {
    // Placement avoids a node that missed two beats; its rooms stay listed until the time-out.
    const std::uint32_t freshMs = std::min(config.nodeTimeoutMs, 2 * config.heartbeatMs + config.heartbeatMs / 2);
    RedisReply reply = redis.Script(scripts::PICK_NODE, {keys::Nodes(), keys::Rooms(keys::ScopePart(scope))},
                                    {keys::PREFIX, region, std::to_string(freshMs), config.nodeId, roomName});
    if (nameTaken) *nameTaken = reply.Size() == 1 && reply.TextAt(0) == "exists";
    if (reply.Size() != 4) return std::nullopt;
    NodeRoute route;
    route.nodeId = reply.TextAt(0);
    route.host = reply.TextAt(1);
    const long long port = reply.IntegerAt(2);
    const long long listener = reply.IntegerAt(3);
    route.local = route.nodeId == config.nodeId;
    if (!IsIdentifier(route.nodeId) || !HasNoControlCharacters(route.host) || port < 0 || port > 65535 ||
        listener < 0 || listener > 64)
        return std::nullopt;
    if (!route.local && (route.host.empty() || port == 0)) return std::nullopt;
    route.port = static_cast<std::uint16_t>(port);
    route.listenerIndex = static_cast<int>(listener);
    return route;
}

}  // namespace roomservice::server

/*
 * Keeps this node listed in Redis and picks nodes for new rooms. One thread runs a round per
 * heartbeat: it beats, or recovers if Redis was lost, then removes dead nodes and refreshes the
 * known regions. The ready flag on the Redis client links the two sides: Recover sets it only once
 * node, rooms and tickets are all written, and placement returns nothing while it is off. The
 * mutex guards the wake-up flags, the regions and the listener counters, and is not held during
 * Redis calls.
 */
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
// Steady clock, so a change of the system time cannot make times jump.
std::uint64_t NowMs() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
}  // namespace

// The region list is copied from ownRegions, not from the parameter, which has been moved from by
// then. This relies on ownRegions being declared before regions.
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

// Beat reads the ports without a lock, so they must be in place before the thread starts.
void NodeRegistry::SetListenerPorts(std::vector<std::uint16_t> ports) { listenerPorts = std::move(ports); }

void NodeRegistry::Start() {
  // The first attempt runs on the caller's thread, so if Redis answers, matchmaking is already
  // open when Start returns.
  Recover();
  if (redis.IsReady()) RefreshNodes();
  if (!redis.IsReady())
    spdlog::error("Redis at {}:{} cannot be reached: serving without matchmaking until it can", redis.Host(),
                  redis.Port());
  thread = std::thread([this] { Run(); });
}

void NodeRegistry::Drain() {
  // Only the first call goes on; the flag is set before the thread is woken, so the early beat
  // already publishes it.
  if (draining.exchange(true)) return;
  std::lock_guard lock(mutex);
  beatNow = true;
  wake.notify_all();
}

void NodeRegistry::Stop() {
  {
    // The lock is released before the join, because Run needs it to leave its wait. A second call,
    // such as the destructor's after an explicit Stop, returns here.
    std::lock_guard lock(mutex);
    if (stopping) return;
    stopping = true;
    wake.notify_all();
  }
  if (thread.joinable()) thread.join();
  // Leaves only after the thread has ended; a beat still under way could otherwise register the
  // node again.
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
    // Redis calls can take long; serving threads needing the regions or a listener counter must
    // not wait for them.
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
  // Each code ends up between two commas: eu and us become ",eu,us,".
  std::string regionList = ",";
  for (const std::string& region : ownRegions) regionList += region + ",";
  std::string ports;
  // The order matters: PickNodeForNewRoom on other nodes uses a port's position in this list as
  // the listener index.
  for (std::uint16_t port : listenerPorts) ports += (ports.empty() ? "" : ",") + std::to_string(port);
  const std::vector<std::string> arguments = {config.nodeId, "host", config.publicHost, "ports", ports, "sessions",
                                              std::to_string(load.sessions), "rooms",
                                              std::to_string(directory.RoomCount()), "draining", draining ? "1" : "0",
                                              // the connections above include those placed here
                                              "placed", "0", "regions", regionList};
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

// Closes matchmaking, then registers, relists the rooms and shares the tickets, in that order. Any
// failure returns with the ready flag still off, so the next round of Run starts over.
void NodeRegistry::Recover() {
  const bool wasReady = redis.IsReady();
  redis.SetReady(false);
  // Cleared before the first step, so a connection lost during recovery shows up in the WasLost
  // check at the end.
  redis.ClearLost();
  // Lets Beat accept the answer 0 as a first registration instead of reporting failure.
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
  RedisReply reply =
      redis.Script(scripts::REAP, {keys::Nodes()}, {keys::PREFIX, std::to_string(config.nodeTimeoutMs), config.nodeId});
  for (std::size_t index = 0; index < reply.Size(); ++index)
    spdlog::warn("node {} stopped beating for over {} ms: its rooms were removed from the directory",
                 reply.TextAt(index), config.nodeTimeoutMs);
}

namespace {
// Empty parts are dropped, so ",eu,us," gives eu and us, and "," gives nothing.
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

// A node's published listener ports, entry first; what another node wrote is checked.
std::vector<std::uint16_t> ParsePorts(const std::string& list) {
  std::vector<std::uint16_t> ports;
  for (const std::string& port : SplitCommas(list)) {
    // Text that is not a number becomes 0 and is dropped like any value out of range:
    // "7001,abc,70000" leaves 7001.
    const int value = std::atoi(port.c_str());
    if (value > 0 && value <= 65535) ports.push_back(static_cast<std::uint16_t>(value));
  }
  return ports;
}
}  // namespace

void NodeRegistry::RefreshNodes() {
  RedisReply reply = redis.Script(scripts::NODES, {keys::Nodes()}, {keys::PREFIX});
  if (!reply) return;
  // Starting from this node's own regions puts them first and keeps them listed even when no other
  // node passes the checks.
  std::vector<std::string> seen = ownRegions;
  std::vector<std::string> live;
  // Seven values per node; the bound skips an incomplete group at the end.
  for (std::size_t index = 0; index + 6 < reply.Size(); index += 7) {
    // What other nodes wrote goes to clients: checked like any input. A node clients
    // cannot reach adds no region.
    const std::string id = reply.TextAt(index);
    const long long ageMs = reply.IntegerAt(index + 1);
    if (!IsIdentifier(id) || ageMs < 0 || ageMs > static_cast<long long>(config.nodeTimeoutMs)) continue;
    if (!HasNoControlCharacters(reply.TextAt(index + 5)) || ParsePorts(reply.TextAt(index + 6)).empty()) continue;
    for (const std::string& code : SplitCommas(reply.TextAt(index + 2)))
      if (code.size() <= 14 && HasNoControlCharacters(code) && std::find(seen.begin(), seen.end(), code) == seen.end())
        seen.push_back(code);
    live.push_back(id);
  }
  std::lock_guard lock(mutex);
  // Counters of nodes that are gone are dropped, so the map does not grow as node ids come and go.
  std::erase_if(nextListener,
                [&](const auto& entry) { return std::find(live.begin(), live.end(), entry.first) == live.end(); });
  regions = std::move(seen);
}

std::vector<std::string> NodeRegistry::Regions() {
  std::lock_guard lock(mutex);
  return regions;
}

std::optional<NodeRoute> NodeRegistry::PickNodeForNewRoom(const std::string& region, int players) {
  if (!redis.IsReady()) return std::nullopt;
  // Placement avoids a node that missed two beats; its rooms stay listed until the time-out.
  const std::uint64_t freshMs =
      std::min<std::uint64_t>(config.nodeTimeoutMs, 2 * config.heartbeatMs + config.heartbeatMs / 2);
  // With a heartbeat of 1000 ms, freshMs is 2500, or nodeTimeoutMs if that is less. A request for
  // 0 players counts as 1, and one for more than 255 as 255.
  RedisReply reply = redis.Script(scripts::PLACE, {keys::Nodes()},
                                  {keys::PREFIX, region, std::to_string(freshMs), config.nodeId,
                                   draining.load() ? "1" : "0", std::to_string(std::clamp(players, 1, 255))});
  if (reply.Size() != 3) return std::nullopt;
  NodeRoute route;
  route.nodeId = reply.TextAt(0);
  if (!IsIdentifier(route.nodeId)) return std::nullopt;
  route.local = route.nodeId == config.nodeId;
  // This node: its own, exact listener loads choose the listener.
  if (route.local) return route;
  // What other nodes wrote goes to clients: checked like any input.
  route.host = reply.TextAt(1);
  if (route.host.empty() || !HasNoControlCharacters(route.host)) return std::nullopt;
  const std::vector<std::uint16_t> ports = ParsePorts(reply.TextAt(2));
  if (ports.empty()) return std::nullopt;
  // The entry listener takes no games while there are others; spread over the rest in turn.
  const unsigned count = static_cast<unsigned>(ports.size());
  // With three ports the counter values 0, 1, 2 give listeners 1, 2, 1. With a single port, first
  // is 0 and the remainder by 1 is too, so the entry listener takes the room.
  const unsigned first = count > 1 ? 1 : 0;
  std::lock_guard lock(mutex);
  route.listenerIndex = static_cast<int>(first + nextListener[route.nodeId]++ % (count - first));
  route.port = ports[static_cast<std::size_t>(route.listenerIndex)];
  return route;
}

}  // namespace roomservice::server

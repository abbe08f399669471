/*
 * Brings up Redis first, then the nodes one by one, and holds the test back until they are all
 * registered. Start records the failing step in problem, with node logs where they help. WaitUntil
 * is the shared polling loop, used here for registration and by tests for their own conditions.
 */
#include "RedisRegion.h"

#include <chrono>
#include <thread>

namespace roomservice::testing {

bool RedisRegion::Start(const std::vector<std::vector<std::string>>& regionsPerNode, NodeTiming timing,
                        std::vector<std::string> extraArguments) {
  if (!redis.Start()) {
    problem = "redis-server did not start";
    return false;
  }
  for (std::size_t index = 0; index < regionsPerNode.size(); ++index) {
    const std::string nodeId = "n" + std::to_string(index + 1);
    TestServerOptions options = ClusterNodeOptions(redis, nodeId, regionsPerNode[index], timing);
    // Appended after the cluster's own arguments, to every node alike.
    options.extraArguments.insert(options.extraArguments.end(), extraArguments.begin(), extraArguments.end());
    // Stored before it starts, so a node that fails is still there for its log to be read.
    nodes.push_back(std::make_unique<TestServer>(options));
    if (!nodes.back()->Start()) {
      problem = "node " + nodeId + " did not start:\n" + nodes.back()->ReadLog();
      return false;
    }
  }
  const bool registered = WaitUntil([&] {
    for (std::size_t index = 0; index < nodes.size(); ++index)
      if (!NodeRegistered(redis, "n" + std::to_string(index + 1))) return false;
    return true;
  });
  if (!registered) {
    problem = "the nodes did not register:\n" + Logs();
    return false;
  }
  // A few beats more, so every node has seen all the others.
  std::this_thread::sleep_for(std::chrono::milliseconds(3 * timing.heartbeatMs));
  return true;
}

// Ids count from 1: "n2" gives index 1. An id beyond the last node makes at() throw.
TestServer& RedisRegion::Node(const std::string& nodeId) { return *nodes.at(std::stoul(nodeId.substr(1)) - 1); }

std::string RedisRegion::Logs() {
  std::string text;
  for (std::size_t index = 0; index < nodes.size(); ++index)
    text += "---- n" + std::to_string(index + 1) + "\n" + nodes[index]->ReadLog();
  return text;
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs, std::initializer_list<TestClient*> clients) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    // Clients are serviced before each check, so done() sees what just arrived. It is checked at
    // least once, even with a time-out of 0.
    for (TestClient* client : clients) client->client.Service();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace roomservice::testing

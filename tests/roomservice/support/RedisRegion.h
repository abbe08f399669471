#pragma once
// A region served by several binquake-roomd nodes (ids n1, n2, ...) that share one
// redis-server, for tests. Members are declared so that clients made by a test (declared
// after the region) go first, then the nodes, then Redis.

#include <memory>
#include <string>
#include <vector>

#include "RedisServer.h"
#include "TestClient.h"
#include "TestServer.h"

namespace roomservice::testing {

class RedisRegion {
 public:
  explicit RedisRegion(std::string password = "") : redis(std::move(password)) {}

  // Starts Redis and one node per entry (its region codes), and waits until every node is
  // registered; false with a reason in `problem`.
  bool Start(const std::vector<std::vector<std::string>>& regionsPerNode, NodeTiming timing = {},
             std::vector<std::string> extraArguments = {});
  TestServer& Node(const std::string& nodeId);
  std::string Address(const std::string& nodeId) { return Node(nodeId).Address(); }
  std::string Logs();

  RedisServer redis;
  std::vector<std::unique_ptr<TestServer>> nodes;
  std::string problem;
};

// Services the clients until done() holds or the time is up (also with no clients).
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000,
               std::initializer_list<TestClient*> clients = {});

}  // namespace roomservice::testing

// In SetUp: skips the test, saying why, when this machine has no redis-server.
#define SKIP_WITHOUT_REDIS()                                                                              \
  do {                                                                                                    \
    if (::roomservice::testing::RedisServerPath().empty())                                                \
      GTEST_SKIP() << "redis-server is not installed (Debian package redis-server): the multi-node room " \
                      "service tests need a real one";                                                    \
  } while (false)

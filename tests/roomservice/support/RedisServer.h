#pragma once
// A real redis-server for a test: loopback only, on a free port, in a temporary folder,
// nothing saved to disk (--save "" --appendonly no). Restart() brings it back on the same
// port with no data, as after a crash. Tests skip (GTEST_SKIP) when the binary is absent.
//
// Also the options for binquake-roomd nodes that share this Redis, with heartbeats short
// enough that time-outs and recoveries take a second or so.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TestServer.h"
#include "roomservice/server/RedisClient.h"

namespace roomservice::testing {

// The redis-server binary, or "" if none is installed.
std::string RedisServerPath();

class RedisServer {
 public:
  explicit RedisServer(std::string password = "");
  ~RedisServer();
  RedisServer(const RedisServer&) = delete;
  RedisServer& operator=(const RedisServer&) = delete;

  bool Start();    // a free port the first time, the same port afterwards
  void Stop();     // SIGTERM and wait
  bool Restart();  // Stop, then Start with empty data

  std::uint16_t Port() const { return port; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port); }
  // A client of this Redis for the test's own checks (authenticated when there is a password).
  server::RedisClient& Client();

 private:
  bool Spawn();

  std::string password;
  std::string directory;
  pid_t pid = 0;
  std::uint16_t port = 0;
  std::unique_ptr<server::RedisClient> client;
};

struct NodeTiming {
  std::uint32_t heartbeatMs = 100;
  std::uint32_t nodeTimeoutMs = 600;
  std::uint32_t peerTimeoutMs = 1000;  // the node's ENet peers
};

// TestServerOptions for a node of the region kept in `redis`.
TestServerOptions ClusterNodeOptions(const RedisServer& redis, const std::string& nodeId,
                                     std::vector<std::string> regions = {"eu"}, NodeTiming timing = {});

// The directory scope of the test clients' rooms (TestSettings) in a region.
std::string TestScope(const std::string& region = "eu");
// The node that hosts a room, read from Redis; "" if the room is not listed.
std::string HostingNode(RedisServer& redis, const std::string& roomName, const std::string& region = "eu");
// Whether the node is registered (its heartbeat record exists).
bool NodeRegistered(RedisServer& redis, const std::string& nodeId);
// The connections the node published with its last beat (-1 if none, or not a number).
int PublishedSessions(RedisServer& redis, const std::string& nodeId);
// Every key of the Redis that matches the glob pattern (SCAN, so also with many keys).
std::vector<std::string> ScanKeys(RedisServer& redis, const std::string& pattern = "*");

}  // namespace roomservice::testing

// Failures of a region served by several nodes through a real redis-server: a node killed
// (its rooms leave the directory, its players come back through another node), a node
// that beats late once (its rooms stay) or falls silent for long (they go, and come back
// with it), a node drained with SIGTERM, and Redis itself stopped and restarted empty.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <thread>

#include "roomservice/protocol/ReturnCode.h"
#include "roomservice/server/RedisKeys.h"
#include "support/RedisRegion.h"

namespace roomservice::testing {
namespace {

using protocol::ReturnCode;
namespace keys = server::redis_keys;

class RedisFailureTest : public ::testing::Test {
 protected:
  void StartRegion(int nodeCount, NodeTiming timing = {}) {
    SKIP_WITHOUT_REDIS();
    ASSERT_TRUE(
        region.Start(std::vector<std::vector<std::string>>(static_cast<std::size_t>(nodeCount), {"eu"}), timing))
        << region.problem;
  }

  // Ann and Bob, both on n1's master server, meet in a room that n1's extra load puts
  // on n2: the room's players reached the region through another node than its host.
  void MeetOnSecondNode(const std::string& roomName, int maxPlayers = 2, const ConnectionSettings* settings = nullptr) {
    for (TestClient* client : {&ann, &bob}) {
      if (settings) {
        ConnectionSettings own = *settings;
        own.server = region.Address("n1");
        ASSERT_TRUE(client->client.ConnectUsingSettings(own));
        ASSERT_TRUE(ServiceUntil({client}, [&] { return client->listener.Saw("OnConnectedToMaster"); }));
      } else {
        ASSERT_TRUE(ConnectToMaster(*client, region.Address("n1")));
      }
    }
    ASSERT_TRUE(WaitUntil([&] { return PublishedSessions(region.redis, "n1") >= 2; }, 3000, {&ann, &bob}));
    RoomOptions options;
    options.maxPlayers = maxPlayers;
    ASSERT_TRUE(MeetInRoom(ann, bob, roomName, options)) << region.Logs();
    ASSERT_EQ(HostingNode(region.redis, roomName), "n2");
  }

  bool EventGetsThrough(std::int64_t value) {
    const std::size_t before = bob.listener.events.size();
    return ann.client.RaiseEvent(2, Value(value)) &&
           ServiceUntil({&ann, &bob}, [&] { return bob.listener.events.size() > before; }) &&
           bob.listener.events.back().content == Value(value);
  }

  bool KeyExists(const std::string& key) { return region.redis.Client().CommandAnyway({"EXISTS", key}).Integer() == 1; }

  RedisRegion region;
  TestClient ann{"Ann"};
  TestClient bob{"Bob"};
  TestClient carol{"Carol"};
};

TEST_F(RedisFailureTest, KilledNodesRoomsLeaveTheDirectoryAndItsPlayersComeBackThroughAnother) {
  StartRegion(2);
  MeetOnSecondNode("DOOMED");
  region.Node("n2").Kill();

  // The players see a cause that the game recovers from.
  ASSERT_TRUE(ServiceUntil(
      {&ann, &bob}, [&] { return !ann.listener.disconnects.empty() && !bob.listener.disconnects.empty(); }, 6000));
  for (TestClient* client : {&ann, &bob}) {
    const int cause = static_cast<int>(client->listener.disconnects.front());
    EXPECT_GE(cause, 4);
    EXPECT_LE(cause, 8);
  }
  // The dead node's room and record leave the directory after the time-out.
  ASSERT_TRUE(WaitUntil(
      [&] { return HostingNode(region.redis, "DOOMED").empty() && !NodeRegistered(region.redis, "n2"); }, 3000));
  EXPECT_FALSE(KeyExists(keys::NodeRooms("n2")));

  // Back through the master server they came from; the room's name is free again.
  for (TestClient* client : {&ann, &bob}) {
    client->listener.Clear();
    ASSERT_TRUE(client->client.ReconnectToMaster());
    ASSERT_TRUE(ServiceUntil({client}, [&] { return client->listener.Saw("OnConnectedToMaster"); })) << region.Logs();
  }
  ASSERT_TRUE(MeetInRoom(ann, bob, "DOOMED")) << region.Logs();
  EXPECT_EQ(HostingNode(region.redis, "DOOMED"), "n1");
  EXPECT_TRUE(EventGetsThrough(3));
}

TEST_F(RedisFailureTest, OneLateBeatKeepsTheRoomsListedAndALongSilenceRemovesThemUntilTheNodeIsBack) {
  NodeTiming timing;
  timing.heartbeatMs = 200;
  timing.nodeTimeoutMs = 1000;
  timing.peerTimeoutMs = 8000;  // the paused node must not drop its players on waking
  StartRegion(2, timing);
  ConnectionSettings patient = TestSettings("");
  patient.disconnectTimeoutMs = 8000;
  MeetOnSecondNode("PAUSED", 2, &patient);

  // Paused for two heartbeat intervals: one beat is late. The room never leaves the list.
  TestServer& n2 = region.Node("n2");
  n2.Signal(SIGSTOP);
  const auto pausedAt = std::chrono::steady_clock::now();
  int checks = 0;
  while (std::chrono::steady_clock::now() - pausedAt < std::chrono::milliseconds(2 * timing.heartbeatMs)) {
    ASSERT_EQ(HostingNode(region.redis, "PAUSED"), "n2") << "hidden after " << checks << " checks";
    ++checks;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  n2.Signal(SIGCONT);
  for (int check = 0; check < 60; ++check) {
    ASSERT_EQ(HostingNode(region.redis, "PAUSED"), "n2");
    ann.client.Service();
    bob.client.Service();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  // Silent for longer than the time-out: the room goes from the directory...
  n2.Signal(SIGSTOP);
  const bool removed = WaitUntil([&] { return HostingNode(region.redis, "PAUSED").empty(); }, 4000, {&ann, &bob});
  n2.Signal(SIGCONT);
  ASSERT_TRUE(removed) << region.Logs();
  // ...and comes back with its node, which finds itself unregistered and lists it again.
  ASSERT_TRUE(WaitUntil([&] { return HostingNode(region.redis, "PAUSED") == "n2"; }, 3000, {&ann, &bob}))
      << region.Logs();
  EXPECT_TRUE(EventGetsThrough(5));
  EXPECT_NE(n2.ReadLog().find("was not registered any more"), std::string::npos);
}

TEST_F(RedisFailureTest, DrainedNodeTakesNoNewRoomsLetsItsRoomEndAndLeavesTheDirectoryClean) {
  StartRegion(2);
  MeetOnSecondNode("DRAIN");
  TestServer& n2 = region.Node("n2");
  n2.Signal(SIGTERM);
  ASSERT_TRUE(WaitUntil([&] {
    return region.redis.Client().CommandAnyway({"HGET", keys::Node("n2"), "draining"}).Text() == "1";
  }));

  // A newcomer who reaches the region through the draining node gets its room elsewhere.
  ASSERT_TRUE(ConnectToMaster(carol, region.Address("n2"))) << region.Logs();
  ASSERT_TRUE(carol.client.CreateRoom("AFTER"));
  ASSERT_TRUE(ServiceUntil({&ann, &bob, &carol}, [&] { return carol.client.InRoom(); })) << region.Logs();
  EXPECT_EQ(HostingNode(region.redis, "AFTER"), "n1");

  // The running room goes on.
  EXPECT_TRUE(EventGetsThrough(11));
  EXPECT_FALSE(n2.HasExited());

  // Once its players leave, the node stops by itself and nothing of it stays in Redis.
  ASSERT_TRUE(ann.client.LeaveRoom(false));
  ASSERT_TRUE(bob.client.LeaveRoom(false));
  ASSERT_TRUE(WaitUntil([&] { return n2.HasExited(); }, 5000, {&ann, &bob, &carol})) << region.Logs();
  EXPECT_EQ(n2.ExitStatus(), 0);
  EXPECT_NE(n2.ReadLog().find("drained: every room has ended"), std::string::npos);
  EXPECT_FALSE(NodeRegistered(region.redis, "n2"));
  EXPECT_FALSE(KeyExists(keys::NodeRooms("n2")));
  EXPECT_EQ(region.redis.Client().CommandAnyway({"SISMEMBER", keys::Nodes(), "n2"}).Integer(), 0);
  EXPECT_EQ(HostingNode(region.redis, "DRAIN"), "");
  EXPECT_EQ(HostingNode(region.redis, "AFTER"), "n1");
}

TEST_F(RedisFailureTest, RoomsRunOnWithoutRedisMatchmakingIsRefusedAndTheNodesRegisterWhenItIsBack) {
  StartRegion(2);
  MeetOnSecondNode("KEEP", 3);
  ASSERT_TRUE(ConnectToMaster(carol, region.Address("n1")));

  region.redis.Stop();
  ServiceFor({&ann, &bob, &carol}, 400);  // the nodes notice at their next beat
  EXPECT_TRUE(EventGetsThrough(21));
  ASSERT_TRUE(carol.client.CreateRoom("NEW"));
  ASSERT_TRUE(ServiceUntil({&ann, &bob, &carol}, [&] { return !carol.listener.failures.empty(); }));
  EXPECT_EQ(carol.listener.failures.back().first, static_cast<short>(ReturnCode::InternalError));
  EXPECT_NE(carol.listener.failures.back().second.find("unavailable"), std::string::npos)
      << carol.listener.failures.back().second;
  ASSERT_TRUE(ServiceUntil({&carol}, [&] { return carol.client.IsConnectedAndReady(); }));
  ASSERT_TRUE(carol.client.JoinRandomRoom());
  ASSERT_TRUE(ServiceUntil({&ann, &bob, &carol}, [&] { return carol.listener.failures.size() == 2; }));
  EXPECT_NE(carol.listener.failures.back().second.find("unavailable"), std::string::npos);
  EXPECT_TRUE(EventGetsThrough(22));

  // Redis comes back empty, as after a crash: the nodes register again with their rooms.
  ASSERT_TRUE(region.redis.Start());
  ASSERT_TRUE(WaitUntil(
      [&] {
        return NodeRegistered(region.redis, "n1") && NodeRegistered(region.redis, "n2") &&
               HostingNode(region.redis, "KEEP") == "n2";
      },
      5000, {&ann, &bob, &carol}))
      << region.Logs();
  ServiceFor({&ann, &bob, &carol}, 300);
  // Carol's ticket came from n1 before the restart; n2 knows it again.
  ASSERT_TRUE(ServiceUntil({&carol}, [&] { return carol.client.IsConnectedAndReady(); }));
  ASSERT_TRUE(carol.client.JoinRoom("KEEP"));
  ASSERT_TRUE(ServiceUntil({&ann, &bob, &carol}, [&] {
    return carol.client.InRoom() || carol.listener.failures.size() > 2;
  })) << region.Logs();
  ASSERT_TRUE(carol.client.InRoom()) << carol.listener.failures.back().second;
  EXPECT_EQ(carol.client.CurrentRoom()->PlayerCount(), 3);
  EXPECT_TRUE(EventGetsThrough(23));
  EXPECT_NE(region.Node("n1").ReadLog().find("lost: matchmaking is refused"), std::string::npos);
}

}  // namespace
}  // namespace roomservice::testing

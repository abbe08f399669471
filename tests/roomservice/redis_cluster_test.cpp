// One region served by several binquake-roomd nodes that share a real redis-server: rooms
// created through one node and joined through another, by name and at random; new rooms on
// the least-loaded node; the lobby and the region list of the whole region; one room and one
// error for two creators of a name; and seat claims raced from two nodes.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "roomservice/protocol/ReturnCode.h"
#include "support/RedisRegion.h"

namespace roomservice::testing {
namespace {

using protocol::ReturnCode;

class RedisClusterTest : public ::testing::Test {
 protected:
  void StartRegion(const std::vector<std::vector<std::string>>& regionsPerNode) {
    SKIP_WITHOUT_REDIS();
    ASSERT_TRUE(region.Start(regionsPerNode)) << region.problem;
  }
  // The node of a two-node region that does not host the room.
  std::string OtherNode(const std::string& roomName) {
    const std::string host = HostingNode(region.redis, roomName);
    return host == "n1" ? "n2" : "n1";
  }
  static RoomOptions TwoPlayers() {
    RoomOptions options;
    options.maxPlayers = 2;
    options.publishUserId = true;
    return options;
  }
  bool CreateRoom(TestClient& client, const std::string& name, const RoomOptions& options = TwoPlayers()) {
    return client.client.CreateRoom(name, options) &&
           ServiceUntil({&client}, [&] { return client.client.InRoom() || !client.listener.failures.empty(); }) &&
           client.client.InRoom();
  }
  // Leaves the room for good and waits until the client is back on its master server.
  bool LeaveForGood(TestClient& client) {
    const int before = client.listener.Count("OnConnectedToMaster");
    return client.client.LeaveRoom(false) &&
           ServiceUntil({&client}, [&] { return client.listener.Count("OnConnectedToMaster") > before; });
  }

  RedisRegion region;
  TestClient ann{"Ann"};
  TestClient bob{"Bob"};
  TestClient carol{"Carol"};
};

TEST_F(RedisClusterTest, RoomCreatedThroughOneNodeIsJoinedByNameThroughAnother) {
  StartRegion({{"eu"}, {"eu"}});
  ASSERT_TRUE(ConnectToMaster(ann, region.Address("n1")));
  ASSERT_TRUE(CreateRoom(ann, "CROSS"));
  const std::string host = HostingNode(region.redis, "CROSS");
  ASSERT_FALSE(host.empty()) << "the room is not in the shared directory";

  // Bob reaches the region through the node that does not host the room.
  ASSERT_TRUE(ConnectToMaster(bob, region.Address(OtherNode("CROSS"))));
  ASSERT_TRUE(bob.client.JoinRoom("CROSS"));
  ASSERT_TRUE(ServiceUntil({&ann, &bob}, [&] {
    return bob.client.InRoom() && ann.listener.Saw("OnPlayerEnteredRoom 2");
  })) << region.Logs();
  EXPECT_EQ(bob.client.CurrentRoom()->name, "CROSS");
  EXPECT_EQ(bob.client.CurrentRoom()->PlayerCount(), 2);
  EXPECT_EQ(bob.client.MasterClient()->userId, ann.client.LocalPlayer().userId);

  // The two are really in one room: an event goes from one to the other.
  ASSERT_TRUE(ann.client.RaiseEvent(2, Value(std::int64_t{7})));
  ASSERT_TRUE(ServiceUntil({&ann, &bob}, [&] { return !bob.listener.events.empty(); }));
  EXPECT_EQ(bob.listener.events.front().content, Value(std::int64_t{7}));
  // And the directory counts both seats, for every node.
  ASSERT_TRUE(ConnectToMaster(carol, region.Address(OtherNode("CROSS"))));
  ASSERT_TRUE(carol.client.JoinRoom("CROSS"));
  ASSERT_TRUE(ServiceUntil({&ann, &bob, &carol}, [&] { return !carol.listener.failures.empty(); }));
  EXPECT_EQ(carol.listener.failures.back().first, static_cast<short>(ReturnCode::GameFull));
}

TEST_F(RedisClusterTest, NewRoomGoesToTheLeastLoadedNode) {
  StartRegion({{"eu"}, {"eu"}});
  // Four idle players on n1's master server make n1 the busier node.
  std::vector<std::unique_ptr<TestClient>> idle;
  for (int index = 0; index < 4; ++index) {
    idle.push_back(std::make_unique<TestClient>("Idle" + std::to_string(index)));
    ASSERT_TRUE(ConnectToMaster(*idle.back(), region.Address("n1")));
  }
  ASSERT_TRUE(ConnectToMaster(ann, region.Address("n1")));
  ASSERT_TRUE(WaitUntil([&] { return PublishedSessions(region.redis, "n1") >= 5; }, 3000, {&ann}));
  ASSERT_TRUE(CreateRoom(ann, "SPREAD"));
  EXPECT_EQ(HostingNode(region.redis, "SPREAD"), "n2");

  // Once n2 is the busier one, the next room stays on n1.
  std::vector<std::unique_ptr<TestClient>> busy;
  for (int index = 0; index < 8; ++index) {
    busy.push_back(std::make_unique<TestClient>("Busy" + std::to_string(index)));
    ASSERT_TRUE(ConnectToMaster(*busy.back(), region.Address("n2")));
  }
  ASSERT_TRUE(ConnectToMaster(bob, region.Address("n2")));
  // n2: the busy players, Bob and Ann in her room; n1: the idle ones.
  ASSERT_TRUE(WaitUntil(
      [&] { return PublishedSessions(region.redis, "n2") >= 10 && PublishedSessions(region.redis, "n1") == 4; }, 3000,
      {&ann, &bob}));
  ASSERT_TRUE(CreateRoom(bob, "SPREAD2"));
  EXPECT_EQ(HostingNode(region.redis, "SPREAD2"), "n1");
}

TEST_F(RedisClusterTest, RoomsCreatedThroughTwoNodesBetweenTwoBeatsSpreadEvenlyOverThree) {
  SKIP_WITHOUT_REDIS();
  // Beats far apart, so the placements below mostly see the same published loads; the
  // creators stay in their rooms for the whole test (a long peer time-out).
  ASSERT_TRUE(region.Start({{"eu"}, {"eu"}, {"eu"}}, NodeTiming{1000, 3000, 20000})) << region.problem;
  constexpr int ROOMS = 12;
  std::vector<std::unique_ptr<TestClient>> creators;
  for (int index = 0; index < ROOMS; ++index) {
    creators.push_back(std::make_unique<TestClient>("Creator" + std::to_string(index)));
    // Players come in through n1 and n2 only: n3 has nobody but the rooms sent there.
    const std::string entry = index % 2 == 0 ? "n1" : "n2";
    ASSERT_TRUE(ConnectToMaster(*creators.back(), region.Address(entry)));
    ASSERT_TRUE(CreateRoom(*creators.back(), "BURST" + std::to_string(index))) << region.Logs();
  }
  std::map<std::string, int> roomsPerNode;
  for (int index = 0; index < ROOMS; ++index)
    ++roomsPerNode[HostingNode(region.redis, "BURST" + std::to_string(index))];
  // A node that beat in between may be off by one; nodes placing on stale figures of their
  // own pile many more rooms onto the node they all believe idle.
  for (const std::string node : {"n1", "n2", "n3"})
    EXPECT_NEAR(roomsPerNode[node], ROOMS / 3, 1) << node << " hosts " << roomsPerNode[node] << " of " << ROOMS;
}

TEST_F(RedisClusterTest, RandomJoinFindsAnOpenRoomOfAnotherNode) {
  StartRegion({{"eu"}, {"eu"}});
  ASSERT_TRUE(ConnectToMaster(ann, region.Address("n1")));
  ASSERT_TRUE(ConnectToMaster(bob, region.Address("n1")));
  // No open room anywhere yet.
  ASSERT_TRUE(bob.client.JoinRandomRoom());
  ASSERT_TRUE(ServiceUntil({&bob}, [&] { return !bob.listener.failures.empty(); }));
  EXPECT_EQ(bob.listener.failures.back().first, static_cast<short>(ReturnCode::NoMatchFound));

  ASSERT_TRUE(CreateRoom(ann, "RANDOM"));
  ASSERT_TRUE(ConnectToMaster(carol, region.Address(OtherNode("RANDOM"))));
  ASSERT_TRUE(carol.client.JoinRandomRoom());
  ASSERT_TRUE(ServiceUntil({&ann, &carol}, [&] { return carol.client.InRoom(); })) << region.Logs();
  EXPECT_EQ(carol.client.CurrentRoom()->name, "RANDOM");
  EXPECT_TRUE(ServiceUntil({&ann, &carol}, [&] { return ann.listener.Saw("OnPlayerEnteredRoom 2"); }));
}

TEST_F(RedisClusterTest, LobbyListsTheRoomsOfTheWholeRegion) {
  StartRegion({{"eu"}, {"eu"}, {"eu"}});
  ASSERT_TRUE(ConnectToMaster(ann, region.Address("n1")));
  ASSERT_TRUE(ConnectToMaster(bob, region.Address("n2")));
  ASSERT_TRUE(ConnectToMaster(carol, region.Address("n3")));
  ASSERT_TRUE(carol.client.JoinLobby());
  ASSERT_TRUE(ServiceUntil({&carol}, [&] { return carol.client.InLobby(); }));
  ServiceFor({&ann, &bob, &carol}, 300);
  ASSERT_TRUE(CreateRoom(ann, "LOBBYA"));
  ASSERT_TRUE(CreateRoom(bob, "LOBBYB"));
  const std::vector<std::string> hosts = {HostingNode(region.redis, "LOBBYA"), HostingNode(region.redis, "LOBBYB")};
  ASSERT_TRUE(std::any_of(hosts.begin(), hosts.end(), [](const std::string& host) { return host != "n3"; }))
      << "both rooms landed on the lobby's own node; nothing here shows the region's list";

  auto listed = [&](const std::string& name) {
    const auto& list = carol.client.RoomList();
    return std::any_of(list.begin(), list.end(), [&](const RoomInfo& room) { return room.name == name; });
  };
  ASSERT_TRUE(ServiceUntil({&ann, &bob, &carol}, [&] { return listed("LOBBYA") && listed("LOBBYB"); }))
      << region.Logs();
  // A room that closes on another node leaves the list too.
  ASSERT_TRUE(LeaveForGood(ann));
  EXPECT_TRUE(ServiceUntil({&ann, &bob, &carol}, [&] { return !listed("LOBBYA") && listed("LOBBYB"); }));
}

TEST_F(RedisClusterTest, NameServerListsTheRegionsOfEveryNodeAndSendsClientsToTheirNode) {
  StartRegion({{"eu"}, {"eu", "asia"}});
  ASSERT_TRUE(ConnectToMaster(ann, region.Address("n1")));
  std::vector<std::string> codes;
  for (const RegionInfo& info : ann.client.Regions()) codes.push_back(info.code);
  EXPECT_NE(std::find(codes.begin(), codes.end(), "eu"), codes.end());
  EXPECT_NE(std::find(codes.begin(), codes.end(), "asia"), codes.end());

  // Asia is served by n2 only; a client that asks n1 for it is sent there.
  ASSERT_TRUE(ConnectToMaster(bob, region.Address("n1"), "asia")) << region.Logs();
  EXPECT_EQ(bob.client.CurrentRegion().substr(0, 4), "asia");
  ASSERT_TRUE(CreateRoom(bob, "FAREAST"));
  EXPECT_EQ(HostingNode(region.redis, "FAREAST", "asia"), "n2");
  EXPECT_EQ(HostingNode(region.redis, "FAREAST", "eu"), "");  // regions never meet
}

TEST_F(RedisClusterTest, TwoCreatorsOfOneNameOnTwoNodesGetOneRoomAndOneError) {
  StartRegion({{"eu"}, {"eu"}});
  ASSERT_TRUE(ConnectToMaster(ann, region.Address("n1")));
  ASSERT_TRUE(ConnectToMaster(bob, region.Address("n2")));
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ann.listener.Clear();
    bob.listener.Clear();
    const std::string name = "CLASH" + std::to_string(round);
    ASSERT_TRUE(ann.client.CreateRoom(name, TwoPlayers()));
    ASSERT_TRUE(bob.client.CreateRoom(name, TwoPlayers()));
    ASSERT_TRUE(ServiceUntil({&ann, &bob}, [&] {
      return (ann.client.InRoom() || !ann.listener.failures.empty()) &&
             (bob.client.InRoom() || !bob.listener.failures.empty());
    }));
    ASSERT_EQ(ann.listener.Count("OnCreatedRoom") + bob.listener.Count("OnCreatedRoom"), 1);
    TestClient& loser = ann.client.InRoom() ? bob : ann;
    TestClient& winner = ann.client.InRoom() ? ann : bob;
    ASSERT_EQ(loser.listener.failures.size(), 1u);
    EXPECT_EQ(loser.listener.failures.front().first, static_cast<short>(ReturnCode::GameIdAlreadyExists));
    EXPECT_EQ(winner.client.CurrentRoom()->PlayerCount(), 1);
    ASSERT_TRUE(ServiceUntil({&loser}, [&] { return loser.client.IsConnectedAndReady(); }));
    ASSERT_TRUE(LeaveForGood(winner));
  }
}

// Two players on two nodes ask for the last seat of a two-player room at the same moment,
// by name and at random, many times: one gets in, the other is refused by matchmaking
// itself (it is never sent to the full room), and the room never holds three.
TEST_F(RedisClusterTest, LastSeatRacedFromTwoNodesGoesToExactlyOnePlayer) {
  StartRegion({{"eu"}, {"eu"}, {"eu"}});
  ASSERT_TRUE(ConnectToMaster(ann, region.Address("n1")));
  ASSERT_TRUE(ConnectToMaster(bob, region.Address("n2")));
  ASSERT_TRUE(ConnectToMaster(carol, region.Address("n3")));
  std::map<std::string, int> wins;
  constexpr int ROUNDS = 24;
  for (int round = 0; round < ROUNDS; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const bool random = round % 2 == 1;
    const std::string name = "RACE" + std::to_string(round);
    ASSERT_TRUE(CreateRoom(ann, name));
    bob.listener.Clear();
    carol.listener.Clear();
    TestClient& first = round % 4 < 2 ? bob : carol;
    TestClient& second = round % 4 < 2 ? carol : bob;
    ASSERT_TRUE(random ? first.client.JoinRandomRoom() : first.client.JoinRoom(name));
    ASSERT_TRUE(random ? second.client.JoinRandomRoom() : second.client.JoinRoom(name));
    ASSERT_TRUE(ServiceUntil({&ann, &bob, &carol}, [&] {
      return (bob.client.InRoom() || !bob.listener.failures.empty()) &&
             (carol.client.InRoom() || !carol.listener.failures.empty());
    })) << region.Logs();
    ASSERT_NE(bob.client.InRoom(), carol.client.InRoom()) << "exactly one of the two must get the seat";
    TestClient& winner = bob.client.InRoom() ? bob : carol;
    TestClient& loser = bob.client.InRoom() ? carol : bob;
    ++wins[winner.client.Nickname()];
    EXPECT_EQ(winner.client.CurrentRoom()->name, name);
    ASSERT_EQ(loser.listener.failures.size(), 1u);
    EXPECT_EQ(loser.listener.failures.front().first,
              static_cast<short>(random ? ReturnCode::NoMatchFound : ReturnCode::GameFull));
    // Refused on the master server: the loser never went to the room's game server.
    EXPECT_EQ(loser.listener.statesSeen.back(), ClientState::ConnectedToMasterServer);
    ASSERT_TRUE(ServiceUntil({&ann, &winner}, [&] { return ann.client.CurrentRoom()->PlayerCount() == 2; }));
    ServiceFor({&ann, &bob, &carol}, 20);
    EXPECT_EQ(ann.client.CurrentRoom()->PlayerCount(), 2);
    ASSERT_TRUE(LeaveForGood(winner));
    ASSERT_TRUE(LeaveForGood(ann));
    ASSERT_TRUE(WaitUntil([&] { return HostingNode(region.redis, name).empty(); }, 3000, {&ann, &bob, &carol}));
  }
  // Players of both nodes got seats: neither node's claims are refused wholesale.
  EXPECT_GT(wins["Bob"], 0);
  EXPECT_GT(wins["Carol"], 0);
}

}  // namespace
}  // namespace roomservice::testing

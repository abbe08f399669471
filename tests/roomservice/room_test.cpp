// Inside a room on a real binquake-roomd: player properties, raised events, remote calls,
// networked clones with their poses, destroy rights, and scenes loaded through the room.

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "roomservice/protocol/Limits.h"
#include "support/TestClient.h"
#include "support/TestServer.h"

namespace roomservice::testing {
namespace {

class RoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Start()) << server.ReadLog();
    for (TestClient* client : {&ann, &bob, &carl}) ASSERT_TRUE(ConnectToMaster(*client, server.Address()));
    RoomOptions options;
    options.maxPlayers = 4;
    options.publishUserId = true;
    ASSERT_TRUE(MeetInRoom(ann, bob, "ROOM1", options));
    // Carl is in another room: nothing of ROOM1 may reach him.
    ASSERT_TRUE(carl.client.CreateRoom("ROOM2"));
    ASSERT_TRUE(ServiceUntil({&carl}, [&] { return carl.client.InRoom(); }));
  }
  bool Settle(const std::function<bool()>& done) { return ServiceUntil({&ann, &bob, &carl}, done); }
  void Quiet(int milliseconds = 200) { ServiceFor({&ann, &bob, &carl}, milliseconds); }

  TestServer server;
  TestClient ann{"Ann"};
  TestClient bob{"Bob"};
  TestClient carl{"Carl"};
};

TEST_F(RoomTest, PropertiesReachEveryPlayerOfTheRoomTheSetterIncluded) {
  ann.listener.Clear();
  bob.listener.Clear();
  carl.listener.Clear();
  ASSERT_TRUE(ann.client.SetLocalPlayerProperties({{"playerReady", false}, {"beginCustomProperty", true}}));
  // Not applied locally until the server reports it.
  EXPECT_FALSE(ann.client.LocalPlayer().customProperties.count("playerReady"));
  ASSERT_TRUE(Settle([&] {
    return ann.listener.Saw("OnPlayerPropertiesUpdate 1") && bob.listener.Saw("OnPlayerPropertiesUpdate 1");
  }));
  EXPECT_EQ(bob.client.FindPlayer(1)->customProperties.at("beginCustomProperty"), Value(true));
  EXPECT_EQ(ann.client.LocalPlayer().customProperties.at("playerReady"), Value(false));

  // Merged, not replaced; a nil value removes a key.
  ASSERT_TRUE(ann.client.SetLocalPlayerProperties({{"playerReady", true}, {"beginCustomProperty", Value()}}));
  ASSERT_TRUE(Settle([&] { return bob.listener.Count("OnPlayerPropertiesUpdate 1") == 2; }));
  const Table& seen = bob.client.FindPlayer(1)->customProperties;
  EXPECT_EQ(seen.at("playerReady"), Value(true));
  EXPECT_FALSE(seen.count("beginCustomProperty"));
  EXPECT_EQ(bob.listener.propertyUpdates.back().second.at("playerReady"), Value(true));

  Quiet();
  EXPECT_FALSE(carl.listener.Saw("OnPlayerPropertiesUpdate 1"));
  EXPECT_TRUE(carl.client.FindPlayer(1)->customProperties.empty());
}

TEST_F(RoomTest, PropertiesSetBeforeJoiningArriveWithTheJoin) {
  TestClient dana("Dana");
  ASSERT_TRUE(ConnectToMaster(dana, server.Address()));
  ASSERT_TRUE(dana.client.SetLocalPlayerProperties({{"color", "red"}}));
  ASSERT_TRUE(dana.client.JoinRoom("ROOM1"));
  ASSERT_TRUE(ServiceUntil({&ann, &bob, &dana}, [&] { return ann.listener.Saw("OnPlayerEnteredRoom 3"); }));
  EXPECT_EQ(ann.client.FindPlayer(3)->customProperties.at("color"), Value("red"));
  EXPECT_EQ(ann.client.FindPlayer(3)->nickname, "Dana");
}

// Set while the join request is on its way (after it was sent, before its answer): they are not
// in the request, and must not be lost when the answer brings the room's record of this player.
TEST_F(RoomTest, PropertiesSetWhileTheJoinIsOnItsWayReachTheRoom) {
  TestClient dana("Dana");
  ASSERT_TRUE(ConnectToMaster(dana, server.Address()));
  ASSERT_TRUE(dana.client.SetLocalPlayerProperties({{"color", "red"}}));
  ASSERT_TRUE(dana.client.JoinRoom("ROOM1"));
  // Joining after the hop to the game server: the join request has gone there.
  bool atGameServer = false;
  ASSERT_TRUE(ServiceUntil({&ann, &bob, &dana}, [&] {
    const ClientState state = dana.client.State();
    atGameServer =
        atGameServer || state == ClientState::ConnectingToGameServer || state == ClientState::ConnectedToGameServer;
    return atGameServer && state == ClientState::Joining;
  }));
  ASSERT_FALSE(dana.client.InRoom());
  ASSERT_TRUE(dana.client.SetLocalPlayerProperties({{"playerReady", true}, {"color", "blue"}}));
  ASSERT_TRUE(ServiceUntil({&ann, &bob, &dana}, [&] {
    const Player* seen = ann.client.FindPlayer(3);
    return seen && seen->customProperties.count("playerReady") && dana.client.InRoom();
  })) << "the readiness set during the join never reached the room";
  EXPECT_EQ(ann.client.FindPlayer(3)->customProperties.at("playerReady"), Value(true));
  EXPECT_EQ(ann.client.FindPlayer(3)->customProperties.at("color"), Value("blue"));
  ASSERT_TRUE(ServiceUntil({&ann, &bob, &dana},
                           [&] { return dana.client.LocalPlayer().customProperties.count("playerReady") > 0; }));
  EXPECT_EQ(dana.client.LocalPlayer().customProperties.at("color"), Value("blue"));
}

TEST_F(RoomTest, OversizedPropertiesAreRefusedWithAnError) {
  Table big;
  for (int index = 0; index < 40; ++index) big["key" + std::to_string(index)] = std::string(100, 'x');
  ASSERT_TRUE(ann.client.SetLocalPlayerProperties(big));
  ASSERT_TRUE(Settle([&] { return ann.listener.Saw("OnErrorInfo"); }));
  Quiet();
  EXPECT_FALSE(bob.listener.Saw("OnPlayerPropertiesUpdate 1"));
  EXPECT_TRUE(bob.client.InRoom());
}

struct ReceiverCase {
  const char* name;
  EventReceivers receivers;
  bool annGets;
  bool bobGets;
};
// Test names show the case name, not the bytes of the case.
void PrintTo(const ReceiverCase& testCase, std::ostream* out) { *out << testCase.name; }

class EventReceiverTest : public RoomTest, public ::testing::WithParamInterface<ReceiverCase> {};

// Bob raises; Ann is the master client.
TEST_P(EventReceiverTest, ReachesExactlyItsReceivers) {
  const ReceiverCase& testCase = GetParam();
  ann.listener.Clear();
  bob.listener.Clear();
  ASSERT_TRUE(bob.client.RaiseEvent(2, Value(ValueArray{Value(2)}), testCase.receivers));
  Quiet(300);
  EXPECT_EQ(ann.listener.Count("OnEvent 2"), testCase.annGets ? 1 : 0);
  EXPECT_EQ(bob.listener.Count("OnEvent 2"), testCase.bobGets ? 1 : 0);
  EXPECT_FALSE(carl.listener.Saw("OnEvent 2"));
  for (const EventData& event : ann.listener.events) {
    EXPECT_EQ(event.senderActorNumber, 2);
    EXPECT_EQ(event.content.AsArray().at(0).AsInt(), 2);
  }
}

INSTANTIATE_TEST_SUITE_P(Receivers, EventReceiverTest,
                         ::testing::Values(ReceiverCase{"Others", EventReceivers::Others, true, false},
                                           ReceiverCase{"All", EventReceivers::All, true, true},
                                           ReceiverCase{"MasterClient", EventReceivers::MasterClient, true, false}),
                         [](const ::testing::TestParamInfo<ReceiverCase>& info) { return info.param.name; });

TEST_F(RoomTest, ReliableEventsArriveInOrderOnBothSidesForAll) {
  for (int index = 0; index < 50; ++index) ASSERT_TRUE(ann.client.RaiseEvent(7, Value(index), EventReceivers::All));
  ASSERT_TRUE(Settle([&] { return ann.listener.events.size() == 50 && bob.listener.events.size() == 50; }));
  for (int index = 0; index < 50; ++index) {
    EXPECT_EQ(ann.listener.events[index].content.AsInt(), index);
    EXPECT_EQ(bob.listener.events[index].content.AsInt(), index);
  }
}

TEST_F(RoomTest, NetworkedCloneIsSeenByOthersAndByLateJoiners) {
  const int viewId = ann.client.Instantiate("Bottle", Vec3{0, 4, 0});
  ASSERT_GT(viewId, 0);
  EXPECT_EQ(viewId / protocol::VIEW_ID_BLOCK, 1);  // in Ann's block (actor 1)
  ASSERT_NE(ann.client.FindObject(viewId), nullptr);
  EXPECT_TRUE(ann.client.FindObject(viewId)->isMine);
  ASSERT_TRUE(Settle([&] { return bob.listener.Saw("OnInstantiate Bottle"); }));
  EXPECT_FALSE(ann.listener.Saw("OnInstantiate Bottle"));  // the creator makes its own copy
  const NetworkObject& copy = bob.listener.instantiated.back();
  EXPECT_EQ(copy.viewId, viewId);
  EXPECT_EQ(copy.ownerActorNumber, 1);
  EXPECT_FALSE(copy.isMine);
  EXPECT_FLOAT_EQ(copy.pose.position.y, 4.0f);

  // The owner moves it; the later joiner starts from the last known pose.
  ann.client.SetObjectPose(viewId, Pose{Vec3{0.5f, 1.5f, 0}, 30});
  ASSERT_TRUE(Settle([&] {
    auto pose = bob.client.ObjectPose(viewId);
    return pose && std::fabs(pose->position.y - 1.5f) < 1e-3f;
  }));
  TestClient dana("Dana");
  ASSERT_TRUE(ConnectToMaster(dana, server.Address()));
  ASSERT_TRUE(dana.client.JoinRoom("ROOM1"));
  ASSERT_TRUE(ServiceUntil({&ann, &bob, &dana}, [&] { return dana.listener.Saw("OnInstantiate Bottle"); }));
  EXPECT_FLOAT_EQ(dana.listener.instantiated.back().pose.position.y, 1.5f);
  EXPECT_FLOAT_EQ(dana.listener.instantiated.back().pose.rotation, 30.0f);
  Quiet();
  EXPECT_FALSE(carl.listener.Saw("OnInstantiate Bottle"));
}

TEST_F(RoomTest, OwnersPoseReachesOthersSmoothly) {
  const int viewId = ann.client.Instantiate("Can", Vec3{0, 0, 0});
  ASSERT_TRUE(Settle([&] { return bob.client.FindObject(viewId) != nullptr; }));
  // The owner glides the object from y = 0 to y = 2 over half a second.
  const auto start = std::chrono::steady_clock::now();
  std::vector<float> seen;
  ServiceUntil(
      {&ann, &bob, &carl},
      [&] {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const float y = static_cast<float>(std::min(seconds / 0.5, 1.0) * 2.0);
        ann.client.SetObjectPose(viewId, Pose{Vec3{0, y, 0}, 0});
        if (auto pose = bob.client.ObjectPose(viewId)) seen.push_back(pose->position.y);
        return seconds > 1.2;
      },
      3000);
  ASSERT_FALSE(seen.empty());
  EXPECT_NEAR(seen.back(), 2.0f, 1e-3f);
  // Smoothed: the copy passes through intermediate heights, never jumping backwards.
  int between = 0;
  for (std::size_t index = 1; index < seen.size(); ++index) {
    EXPECT_GE(seen[index], seen[index - 1] - 1e-4f);
    if (seen[index] > 0.2f && seen[index] < 1.8f) ++between;
  }
  EXPECT_GT(between, 20);
  EXPECT_EQ(carl.client.ObjectPose(viewId), std::nullopt);
}

TEST_F(RoomTest, RemoteCallsReachTheObjectsCopiesOnly) {
  const int viewId = ann.client.Instantiate("Bottle", Vec3{0, 4, 0});
  ASSERT_TRUE(Settle([&] { return bob.client.FindObject(viewId) != nullptr; }));
  ASSERT_TRUE(ann.client.RemoteCall(viewId, "OnlineProductCollided"));
  ASSERT_TRUE(
      ann.client.RemoteCall(viewId, "Scored", EventReceivers::All, {Value(3), Value(1.5), Value(true), Value("x")}));
  ASSERT_TRUE(Settle([&] { return bob.listener.remoteCalls.size() == 2 && ann.listener.remoteCalls.size() == 1; }));
  EXPECT_EQ(bob.listener.remoteCalls[0].method, "OnlineProductCollided");
  EXPECT_EQ(bob.listener.remoteCalls[0].viewId, viewId);
  EXPECT_EQ(bob.listener.remoteCalls[0].senderActorNumber, 1);
  EXPECT_EQ(bob.listener.remoteCalls[1].arguments, (ValueArray{Value(3), Value(1.5), Value(true), Value("x")}));
  EXPECT_EQ(ann.listener.remoteCalls[0].method, "Scored");     // All: the caller too
  EXPECT_FALSE(ann.client.RemoteCall(viewId + 1, "Nothing"));  // unknown object
  Quiet();
  EXPECT_TRUE(carl.listener.remoteCalls.empty());
}

TEST_F(RoomTest, OnlyTheOwnerOrTheMasterDestroysAnObject) {
  const int annObject = ann.client.Instantiate("Bottle", Vec3{});
  const int bobObject = bob.client.Instantiate("Can", Vec3{});
  ASSERT_EQ(bobObject / protocol::VIEW_ID_BLOCK, 2);
  ASSERT_TRUE(Settle([&] { return bob.client.FindObject(annObject) && ann.client.FindObject(bobObject); }));

  EXPECT_FALSE(bob.client.Destroy(annObject));  // not Bob's, and Bob is not the master
  ASSERT_TRUE(bob.client.Destroy(bobObject));
  ASSERT_TRUE(Settle([&] { return ann.listener.Saw("OnDestroy " + std::to_string(bobObject)); }));
  EXPECT_FALSE(bob.listener.Saw("OnDestroy " + std::to_string(bobObject)));  // the caller removes its own

  const int bobSecond = bob.client.Instantiate("Can", Vec3{});
  ASSERT_TRUE(Settle([&] { return ann.client.FindObject(bobSecond) != nullptr; }));
  ASSERT_TRUE(ann.client.Destroy(bobSecond));  // the master may
  ASSERT_TRUE(Settle([&] { return bob.listener.Saw("OnDestroy " + std::to_string(bobSecond)); }));
  EXPECT_EQ(bob.client.FindObject(bobSecond), nullptr);
  EXPECT_NE(bob.client.FindObject(annObject), nullptr);
}

TEST_F(RoomTest, ObjectsOfAPlayerWhoLeavesForGoodAreDestroyed) {
  const int bobObject = bob.client.Instantiate("Can", Vec3{});
  ASSERT_TRUE(Settle([&] { return ann.client.FindObject(bobObject) != nullptr; }));
  ASSERT_TRUE(bob.client.LeaveRoom(false));
  ASSERT_TRUE(Settle([&] { return ann.listener.Saw("OnDestroy " + std::to_string(bobObject)); }));
  EXPECT_TRUE(ann.listener.Saw("OnPlayerLeftRoom 2"));
}

TEST_F(RoomTest, MasterLoadsASceneAndTheOthersFollow) {
  ann.client.SetAutomaticallySyncScene(true);
  bob.client.SetAutomaticallySyncScene(true);
  carl.client.SetAutomaticallySyncScene(true);
  ann.client.LoadScene(2);
  EXPECT_TRUE(ann.listener.scenes.empty());  // delivered in Service(), not inside LoadScene
  ASSERT_TRUE(
      Settle([&] { return ann.listener.scenes == std::vector<int>{2} && bob.listener.scenes == std::vector<int>{2}; }));
  Quiet();
  EXPECT_TRUE(carl.listener.scenes.empty());

  // A player who is not the master loads only for itself.
  bob.client.LoadScene(1);
  Quiet();
  EXPECT_EQ(bob.listener.scenes, (std::vector<int>{2, 1}));
  EXPECT_EQ(ann.listener.scenes, std::vector<int>{2});

  // Later joiners load the room's scene.
  TestClient dana("Dana");
  dana.client.SetAutomaticallySyncScene(true);
  ASSERT_TRUE(ConnectToMaster(dana, server.Address()));
  ASSERT_TRUE(dana.client.JoinRoom("ROOM1"));
  ASSERT_TRUE(ServiceUntil({&ann, &bob, &dana}, [&] { return !dana.listener.scenes.empty(); }));
  EXPECT_EQ(dana.listener.scenes, std::vector<int>{2});
}

// Callbacks that follow a scene load wait for the next Service(), so the listeners of the
// new scene, swapped in between frames as an engine does, get them.
TEST_F(RoomTest, SceneLoadEndsTheDispatchOfThatService) {
  bob.client.SetAutomaticallySyncScene(true);
  ann.client.SetAutomaticallySyncScene(true);
  ann.client.LoadScene(2);
  ASSERT_TRUE(ann.client.RaiseEvent(9, Value(1)));
  ServiceFor({&ann}, 200);  // both messages are on their way to Bob now

  RecordingListener newScene;
  bool swapped = false;
  for (int frame = 0; frame < 2000 && !newScene.Saw("OnEvent 9"); ++frame) {
    bob.client.Service();
    if (!swapped && bob.listener.Saw("OnLoadScene 2")) {
      // End of the frame: the old scene's listener goes, the new one comes.
      bob.client.RemoveListener(&bob.listener);
      bob.client.AddListener(&newScene);
      swapped = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(swapped);
  EXPECT_TRUE(newScene.Saw("OnEvent 9"));
  EXPECT_FALSE(bob.listener.Saw("OnEvent 9"));
}

}  // namespace
}  // namespace roomservice::testing

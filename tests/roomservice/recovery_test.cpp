// Losing and regaining the connection against a real binquake-roomd: a client that stops
// servicing, a killed and restarted server, and rejoining a room within its player
// time-to-live, after it, or with a forged token.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "roomservice/protocol/ReturnCode.h"
#include "support/RawClient.h"
#include "support/TestClient.h"
#include "support/TestServer.h"

namespace roomservice::testing {
namespace {

using protocol::ReturnCode;

class RecoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Start()) << server.ReadLog();
    ASSERT_TRUE(ConnectToMaster(ann, server.Address()));
    ASSERT_TRUE(ConnectToMaster(bob, server.Address()));
  }

  // Bob stops servicing; Ann keeps going until she sees him leave, and a little longer
  // than Bob's own time-out, so his next Service() finds the gap.
  void BobGoesSilent(const std::string& leaveCall) {
    const auto silentSince = std::chrono::steady_clock::now();
    ASSERT_TRUE(ServiceUntil(
        {&ann}, [&] { return ann.listener.Saw(leaveCall); }, 6000));
    const auto bobTimeout = std::chrono::milliseconds(TestSettings(server.Address()).disconnectTimeoutMs + 100);
    ServiceUntil(
        {&ann}, [&] { return std::chrono::steady_clock::now() - silentSince > bobTimeout; }, 6000);
  }

  TestServer server;
  TestClient ann{"Ann"};
  TestClient bob{"Bob"};
};

TEST_F(RecoveryTest, SilentClientLeavesForOthersAndTimesOutItself) {
  ASSERT_TRUE(MeetInRoom(ann, bob, "SILENT"));
  BobGoesSilent("OnPlayerLeftRoom 2");
  EXPECT_EQ(ann.client.CurrentRoom()->PlayerCount(), 1);
  bob.client.Service();
  ASSERT_TRUE(ServiceUntil({&bob}, [&] { return !bob.listener.disconnects.empty(); }));
  EXPECT_EQ(bob.listener.disconnects.front(), DisconnectCause::ClientTimeout);
  EXPECT_FALSE(bob.client.InRoom());
  EXPECT_FALSE(bob.listener.Saw("OnLeftRoom"));  // a drop is not a leave
}

TEST_F(RecoveryTest, RejoinWithinTheTimeToLiveRestoresTheSeat) {
  RoomOptions options;
  options.playerTtlMs = 8000;
  ASSERT_TRUE(MeetInRoom(ann, bob, "REJOIN", options));
  const int annObject = ann.client.Instantiate("Bottle", Vec3{0, 4, 0});
  const int bobObject = bob.client.Instantiate("Can", Vec3{1, 4, 0});
  ASSERT_TRUE(bob.client.SetLocalPlayerProperties({{"playerReady", true}}));
  ASSERT_TRUE(ServiceUntil({&ann, &bob}, [&] {
    return ann.client.FindObject(bobObject) && bob.client.FindObject(annObject) &&
           ann.listener.Saw("OnPlayerPropertiesUpdate 2");
  }));
  Player* bobAsAnnSeesHim = ann.client.FindPlayer(2);

  // While Bob is away, Ann's object moves and comes to rest (a resting object is not sent
  // again), and Bob's moves on his side, where nothing is sent.
  const Pose annRests{Vec3{2, 1, 0}, 30};
  const Pose bobMoved{Vec3{-1, 2, 0}, 45};
  ann.client.SetObjectPose(annObject, annRests);
  bob.client.SetObjectPose(bobObject, bobMoved);
  BobGoesSilent("OnPlayerLeftRoom 2 inactive");
  EXPECT_TRUE(ann.client.FindPlayer(2)->isInactive);
  EXPECT_EQ(ann.client.FindObject(bobObject)->ownerActorNumber, 2);  // kept while he may return

  ASSERT_TRUE(ServiceUntil({&ann, &bob}, [&] { return !bob.listener.disconnects.empty(); }));
  ASSERT_EQ(bob.listener.disconnects.front(), DisconnectCause::ClientTimeout);
  bob.listener.Clear();
  ASSERT_TRUE(bob.client.ReconnectAndRejoin());
  ASSERT_TRUE(ServiceUntil({&ann, &bob}, [&] {
    return bob.listener.Saw("OnJoinedRoom") && ann.listener.Count("OnPlayerEnteredRoom 2") == 2;
  }));
  EXPECT_EQ(bob.client.LocalPlayer().actorNumber, 2);
  EXPECT_EQ(bob.client.LocalPlayer().customProperties.at("playerReady"), Value(true));
  EXPECT_FALSE(ann.client.FindPlayer(2)->isInactive);
  EXPECT_EQ(ann.client.FindPlayer(2), bobAsAnnSeesHim);  // the same record, pointers stay valid
  // Bob still knows both objects: nothing to create again.
  EXPECT_TRUE(bob.listener.instantiated.empty());
  EXPECT_NE(bob.client.FindObject(annObject), nullptr);
  EXPECT_NE(bob.client.FindObject(bobObject), nullptr);
  // Each sees where the other's object is now.
  ServiceFor({&ann, &bob}, 400);
  const std::optional<Pose> annAsBobSeesIt = bob.client.ObjectPose(annObject);
  const std::optional<Pose> bobAsAnnSeesIt = ann.client.ObjectPose(bobObject);
  ASSERT_TRUE(annAsBobSeesIt && bobAsAnnSeesIt);
  EXPECT_NEAR(annAsBobSeesIt->position.x, annRests.position.x, 0.01);
  EXPECT_NEAR(annAsBobSeesIt->position.y, annRests.position.y, 0.01);
  EXPECT_NEAR(annAsBobSeesIt->rotation, annRests.rotation, 0.01);
  EXPECT_NEAR(bobAsAnnSeesIt->position.x, bobMoved.position.x, 0.01);
  EXPECT_NEAR(bobAsAnnSeesIt->position.y, bobMoved.position.y, 0.01);
  // New clones continue after the old view ids.
  EXPECT_GT(bob.client.Instantiate("Can", Vec3{}), bobObject);
}

TEST_F(RecoveryTest, RejoinAfterTheTimeToLiveIsRefused) {
  RoomOptions options;
  options.playerTtlMs = 300;
  ASSERT_TRUE(MeetInRoom(ann, bob, "EXPIRED", options));
  BobGoesSilent("OnPlayerLeftRoom 2 inactive");
  ASSERT_TRUE(ServiceUntil({&ann}, [&] { return ann.listener.Saw("OnPlayerLeftRoom 2"); }));
  ASSERT_TRUE(ServiceUntil({&bob}, [&] { return !bob.listener.disconnects.empty(); }));
  ASSERT_TRUE(bob.client.ReconnectAndRejoin());
  ASSERT_TRUE(ServiceUntil({&ann, &bob}, [&] { return bob.listener.Saw("OnJoinRoomFailed"); }));
  EXPECT_EQ(bob.listener.failures.back().first, static_cast<short>(ReturnCode::RejoinRefused));
  EXPECT_FALSE(bob.client.InRoom());
  // Back on the master server, where the game can look for another room.
  ASSERT_TRUE(ServiceUntil({&ann, &bob}, [&] { return bob.client.State() == ClientState::ConnectedToMasterServer; }));
  EXPECT_EQ(ann.client.CurrentRoom()->PlayerCount(), 1);
}

// Rejoining needs the user id of the seat and the token handed out at the first join.
TEST_F(RecoveryTest, RejoinWithAWrongTokenOrAnotherUserIsRefused) {
  RawClient owner;
  ASSERT_TRUE(owner.Authenticate(server.Port()));
  ASSERT_TRUE(owner.Connect(server.Port()));
  ASSERT_TRUE(owner.Send(RawJoin(owner, protocol::JoinMode::Create, "TOKENS")));
  std::optional<protocol::GameJoined> joined = owner.ReceiveType<protocol::GameJoined>();
  ASSERT_TRUE(joined);
  ASSERT_FALSE(joined->rejoinToken.empty());
  EXPECT_EQ(joined->userId, owner.userId);  // the server's id, never one the client chose
  // Keep the room alive with a second player while the owner drops.
  ASSERT_TRUE(ann.client.JoinRoom("TOKENS"));
  ASSERT_TRUE(ServiceUntil({&ann}, [&] { return ann.client.InRoom(); }));
  owner.Drop();
  ASSERT_TRUE(ServiceUntil(
      {&ann}, [&] { return ann.listener.Saw("OnPlayerLeftRoom 1 inactive"); }, 5000));

  struct Attempt {
    const char* name;
    bool otherUser;
    std::string token;
    bool accepted;
  };
  RawClient stranger;
  ASSERT_TRUE(stranger.Authenticate(server.Port()));
  const std::string wrongToken(joined->rejoinToken.size(), '0');
  for (const Attempt& attempt :
       {Attempt{"wrong token", false, wrongToken, false}, Attempt{"empty token", false, "", false},
        Attempt{"another user", true, joined->rejoinToken, false},
        Attempt{"right user and token", false, joined->rejoinToken, true}}) {
    RawClient& client = attempt.otherUser ? stranger : owner;
    ASSERT_TRUE(client.Connect(server.Port())) << attempt.name;
    protocol::JoinGame request = RawJoin(client, protocol::JoinMode::Rejoin, "TOKENS");
    request.rejoinToken = attempt.token;
    ASSERT_TRUE(client.Send(request));
    // Ann is serviced meanwhile: silent for the server's short peer time-out she would be
    // dropped, and the room with her.
    std::optional<protocol::Message> reply;
    ServiceUntil(
        {&ann}, [&] { return (reply = client.Receive(5)).has_value(); }, 3000);
    ASSERT_TRUE(reply) << attempt.name;
    if (attempt.accepted) {
      ASSERT_TRUE(std::holds_alternative<protocol::GameJoined>(*reply))
          << attempt.name << ": reply of kind " << reply->index()
          << (std::holds_alternative<protocol::ErrorReply>(*reply)
                  ? ", error " + std::to_string(std::get<protocol::ErrorReply>(*reply).code) + " " +
                        std::get<protocol::ErrorReply>(*reply).message
                  : std::string());
      EXPECT_EQ(std::get<protocol::GameJoined>(*reply).actorNumber, 1);
    } else {
      ASSERT_TRUE(std::holds_alternative<protocol::ErrorReply>(*reply)) << attempt.name;
      EXPECT_EQ(std::get<protocol::ErrorReply>(*reply).code, static_cast<short>(ReturnCode::RejoinRefused))
          << attempt.name;
      client.Drop();
    }
  }
  ASSERT_TRUE(ServiceUntil({&ann}, [&] { return ann.listener.Saw("OnPlayerEnteredRoom 1"); }));
}

// A game that closes tells the server, so the others see the player leave at once, long
// before the server's 10-second time-out would.
TEST(ClosedClient, OthersSeeItLeaveWithoutWaitingForTheTimeOut) {
  TestServerOptions options;
  options.peerTimeoutMs = 10000;
  TestServer server(options);
  ASSERT_TRUE(server.Start());
  TestClient ann("Ann");
  auto bob = std::make_unique<TestClient>("Bob");
  ASSERT_TRUE(ConnectToMaster(ann, server.Address()));
  ASSERT_TRUE(ConnectToMaster(*bob, server.Address()));
  ASSERT_TRUE(MeetInRoom(ann, *bob, "CLOSING"));
  bob.reset();
  EXPECT_TRUE(ServiceUntil(
      {&ann}, [&] { return ann.listener.Saw("OnPlayerLeftRoom 2"); }, 5000));
}

TEST(ServerRestart, KilledServerGivesClientTimeoutAndReconnectWorksAfterRestart) {
  TestServerOptions options;
  options.listeners = 1;  // the master server is then on the entry port, which the restart keeps
  TestServer first(options);
  ASSERT_TRUE(first.Start());
  TestClient ann("Ann");
  ASSERT_TRUE(ConnectToMaster(ann, first.Address()));
  ASSERT_TRUE(ann.client.CreateRoom("GONE"));
  ASSERT_TRUE(ServiceUntil({&ann}, [&] { return ann.client.InRoom(); }));

  first.Kill();
  ASSERT_TRUE(ServiceUntil(
      {&ann}, [&] { return !ann.listener.disconnects.empty(); }, 6000));
  EXPECT_EQ(ann.listener.disconnects.front(), DisconnectCause::ClientTimeout);

  options.port = first.Port();
  TestServer second(options);
  ASSERT_TRUE(second.Start()) << second.ReadLog();
  // The room died with the old process: the rejoin is refused, and the client ends up on
  // the new master server.
  ASSERT_TRUE(ann.client.ReconnectAndRejoin());
  ASSERT_TRUE(ServiceUntil(
      {&ann}, [&] { return ann.listener.Saw("OnJoinRoomFailed"); }, 6000));
  ASSERT_TRUE(ServiceUntil({&ann}, [&] { return ann.client.State() == ClientState::ConnectedToMasterServer; }));
  ann.client.Disconnect();
  ASSERT_TRUE(ServiceUntil({&ann}, [&] { return ann.client.State() == ClientState::Disconnected; }));
  ann.listener.Clear();
  ASSERT_TRUE(ann.client.ReconnectToMaster());
  ASSERT_TRUE(ServiceUntil({&ann}, [&] { return ann.listener.Saw("OnConnectedToMaster"); }));
  EXPECT_FALSE(ann.client.LocalPlayer().userId.empty());
}

}  // namespace
}  // namespace roomservice::testing

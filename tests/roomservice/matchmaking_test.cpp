// Lobby and matchmaking against a real binquake-roomd: creating, joining by name and at
// random, full, closed and missing rooms, name clashes, the lobby's room list, the master
// client and leaving.

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>

#include "roomservice/protocol/ReturnCode.h"
#include "support/TestClient.h"
#include "support/TestServer.h"

namespace roomservice::testing {
namespace {

using protocol::ReturnCode;

// Runs each test against its own freshly started server, with two clients already connected to its
// master side. A client call returns only whether the request was accepted. Its outcome arrives
// while ServiceUntil services the listed clients, so tests issue a call, wait for a recorded
// callback or a state, and then assert. Each TestClient pairs the client under test with a
// listener that records callbacks as strings and failures as code and message pairs. Those records
// accumulate for the whole test, including the callbacks from connecting in SetUp.
class MatchmakingTest : public ::testing::Test {
 protected:
  // The server must be up first, because the clients connect to the address it reports. A fatal
  // failure here makes the test framework skip the test body, so tests can assume both clients are
  // connected.
  void SetUp() override {
    ASSERT_TRUE(server.Start()) << server.ReadLog();
    ASSERT_TRUE(ConnectToMaster(ann, server.Address()));
    ASSERT_TRUE(ConnectToMaster(bob, server.Address()));
  }
  // Reads the most recent failure only. Calling back() on an empty list is undefined behaviour, so
  // wait for a failure callback before using this.
  short FailureCode(const TestClient& client) const { return client.listener.failures.back().first; }

  // Members are destroyed in reverse order, so declaring the server first keeps it alive until
  // both clients are gone.
  TestServer server;
  TestClient ann{"Ann"};
  TestClient bob{"Bob"};
};

TEST_F(MatchmakingTest, CreatorBecomesMasterAndJoinerEntersByName) {
  RoomOptions options;
  options.maxPlayers = 2;
  // The user id comparisons further down need this option; without it the other player's id reads
  // as empty, as the next test shows.
  options.publishUserId = true;
  ASSERT_TRUE(ann.client.CreateRoom("ABCDEF", options));
  ASSERT_TRUE(ServiceUntil({&ann, &bob}, [&] { return ann.client.InRoom(); }));
  // OnCreatedRoom comes before OnJoinedRoom.
  const auto created = std::find(ann.listener.calls.begin(), ann.listener.calls.end(), "OnCreatedRoom");
  const auto joined = std::find(ann.listener.calls.begin(), ann.listener.calls.end(), "OnJoinedRoom");
  // A missing OnCreatedRoom yields the end iterator and fails here. A missing OnJoinedRoom would
  // also yield end and let this pass, which is why the counts are checked too.
  EXPECT_LT(created, joined);
  EXPECT_EQ(ann.listener.Count("OnCreatedRoom"), 1);
  EXPECT_EQ(ann.listener.Count("OnJoinedRoom"), 1);
  EXPECT_TRUE(ann.client.IsMasterClient());
  EXPECT_EQ(ann.client.State(), ClientState::Joined);
  EXPECT_EQ(ann.client.CurrentRoom()->name, "ABCDEF");
  EXPECT_EQ(ann.client.CurrentRoom()->maxPlayers, 2);

  ASSERT_TRUE(bob.client.JoinRoom("ABCDEF"));
  // The number in the callback text is the joiner's actor number, the same key that FindPlayer(2)
  // uses below.
  ASSERT_TRUE(ServiceUntil({&ann, &bob}, [&] { return ann.listener.Saw("OnPlayerEnteredRoom 2"); }));
  EXPECT_TRUE(bob.client.InRoom());
  EXPECT_FALSE(bob.listener.Saw("OnCreatedRoom"));
  EXPECT_FALSE(bob.client.IsMasterClient());
  // This has to be fatal, since the following lines dereference the pointer.
  ASSERT_NE(bob.client.MasterClient(), nullptr);
  EXPECT_EQ(bob.client.MasterClient()->nickname, "Ann");
  // Published user ids let each side tell the players apart.
  EXPECT_EQ(bob.client.MasterClient()->userId, ann.client.LocalPlayer().userId);
  EXPECT_EQ(ann.client.FindPlayer(2)->userId, bob.client.LocalPlayer().userId);
  EXPECT_EQ(ann.client.FindPlayer(2)->nickname, "Bob");
  EXPECT_EQ(ann.client.CurrentRoom()->PlayerCount(), 2);
}

TEST_F(MatchmakingTest, UserIdsStayPrivateUnlessPublished) {
  ASSERT_TRUE(MeetInRoom(ann, bob, "PRIVATE"));
  EXPECT_EQ(bob.client.MasterClient()->userId, "");
  EXPECT_EQ(ann.client.FindPlayer(2)->userId, "");
  // Bob still knows his own id, so the empty strings above mean that ids are withheld from others,
  // not that none was assigned.
  EXPECT_EQ(bob.client.LocalPlayer().userId.empty(), false);
}

TEST_F(MatchmakingTest, RandomJoinFindsTheOpenRoom) {
  ASSERT_TRUE(ann.client.CreateRoom("RANDOM"));
  ASSERT_TRUE(ServiceUntil({&ann, &bob}, [&] { return ann.client.InRoom(); }));
  ASSERT_TRUE(bob.client.JoinRandomRoom());
  ASSERT_TRUE(ServiceUntil({&ann, &bob}, [&] { return bob.client.InRoom(); }));
  EXPECT_EQ(bob.client.CurrentRoom()->name, "RANDOM");
}

TEST_F(MatchmakingTest, RandomJoinWithNothingOpenEndsInNoMatchFound) {
  ASSERT_TRUE(bob.client.JoinRandomRoom());
  // Checked before any servicing, so the call itself must have moved the state to Joining.
  EXPECT_EQ(bob.client.State(), ClientState::Joining);
  ASSERT_TRUE(ServiceUntil({&bob}, [&] { return bob.listener.Saw("OnJoinRandomFailed"); }));
  const std::string& message = bob.listener.failures.back().second;
  // The expected ending has 14 characters. With a shorter message the unsigned subtraction would
  // wrap and substr would throw, so the length is checked first.
  ASSERT_GE(message.size(), 14u);
  std::string ending = message.substr(message.size() - 14);
  for (char& character : ending) character = static_cast<char>(std::tolower(character));
  EXPECT_EQ(ending, "no match found");
  EXPECT_EQ(FailureCode(bob), static_cast<short>(ReturnCode::NoMatchFound));
  // Still on the master server: the search can simply try again.
  EXPECT_EQ(bob.client.State(), ClientState::ConnectedToMasterServer);
  // Only the acceptance of a second search is tested; its result is not awaited.
  EXPECT_TRUE(bob.client.JoinRandomRoom());
}

// One row of the refused join table: how to prepare the room, which name Bob asks for and the code
// he must get. The name becomes part of the test name, so it must be unique and alphanumeric.
struct RefusedJoinCase {
  const char* name;
  bool closeRoom;
  bool fillRoom;
  const char* joinName;
  ReturnCode code;
};
// Test names show the case name, not the bytes of the case.
void PrintTo(const RefusedJoinCase& testCase, std::ostream* out) { *out << testCase.name; }

class RefusedJoinTest : public MatchmakingTest, public ::testing::WithParamInterface<RefusedJoinCase> {};

TEST_P(RefusedJoinTest, ReportsJoinFailureAndStaysOnMaster) {
  const RefusedJoinCase& testCase = GetParam();
  RoomOptions options;
  // With a limit of 1, Ann alone fills the room. With 4 there are three free seats, so the Closed
  // case cannot fail for lack of space.
  options.maxPlayers = testCase.fillRoom ? 1 : 4;
  ASSERT_TRUE(ann.client.CreateRoom("TARGET", options));
  ASSERT_TRUE(ServiceUntil({&ann, &bob}, [&] { return ann.client.InRoom(); }));
  if (testCase.closeRoom) {
    ASSERT_TRUE(ann.client.SetRoomOpen(false));
    // Bob's join must not go out while Ann's view of the room still shows it open.
    ASSERT_TRUE(ServiceUntil({&ann}, [&] { return !ann.client.CurrentRoom()->isOpen; }));
  }
  ASSERT_TRUE(bob.client.JoinRoom(testCase.joinName));
  ASSERT_TRUE(ServiceUntil({&ann, &bob}, [&] { return bob.listener.Saw("OnJoinRoomFailed"); }));
  EXPECT_EQ(FailureCode(bob), static_cast<short>(testCase.code)) << bob.listener.failures.back().second;
  EXPECT_FALSE(bob.client.InRoom());
  // The failure callback alone does not prove that Bob is back on the master server, so the state
  // gets its own wait.
  ASSERT_TRUE(ServiceUntil({&ann, &bob}, [&] { return bob.client.State() == ClientState::ConnectedToMasterServer; }));
  // A refused join must not leave an extra player behind in the room.
  EXPECT_EQ(ann.client.CurrentRoom()->PlayerCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Rooms, RefusedJoinTest,
                         ::testing::Values(RefusedJoinCase{"Missing", false, false, "NOSUCH",
                                                           ReturnCode::GameDoesNotExist},
                                           RefusedJoinCase{"Closed", true, false, "TARGET", ReturnCode::GameClosed},
                                           RefusedJoinCase{"Full", false, true, "TARGET", ReturnCode::GameFull}),
                         [](const ::testing::TestParamInfo<RefusedJoinCase>& info) { return info.param.name; });

TEST_F(MatchmakingTest, ClosedOrHiddenRoomsAreNotFoundByRandomJoin) {
  ASSERT_TRUE(ann.client.CreateRoom("HIDDEN"));
  ASSERT_TRUE(ServiceUntil({&ann}, [&] { return ann.client.InRoom(); }));
  ASSERT_TRUE(ann.client.SetRoomVisible(false));
  // The text shows both flags: the room is hidden but still open, so the failed search below is
  // due to visibility alone.
  ASSERT_TRUE(ServiceUntil({&ann}, [&] { return ann.listener.Saw("OnRoomFlagsChanged open hidden"); }));
  ASSERT_TRUE(bob.client.JoinRandomRoom());
  ASSERT_TRUE(ServiceUntil({&ann, &bob}, [&] { return bob.listener.Saw("OnJoinRandomFailed"); }));
  // A hidden room can still be joined by its name.
  ASSERT_TRUE(bob.client.JoinRoom("HIDDEN"));
  ASSERT_TRUE(ServiceUntil({&ann, &bob}, [&] { return bob.client.InRoom(); }));
}

TEST_F(MatchmakingTest, TwoPlayersCreatingTheSameNameGetOneRoom) {
  ASSERT_TRUE(ann.client.CreateRoom("SAME"));
  // Both requests are issued before either client is serviced, so neither side knows the other's
  // outcome when it asks.
  ASSERT_TRUE(bob.client.CreateRoom("SAME"));
  ASSERT_TRUE(ServiceUntil({&ann, &bob}, [&] {
    return (ann.client.InRoom() || ann.listener.Saw("OnCreateRoomFailed")) &&
           (bob.client.InRoom() || bob.listener.Saw("OnCreateRoomFailed"));
  }));
  // Inequality of two bools is an exclusive or: exactly one client may be in the room, which also
  // makes the choice of loser below unambiguous.
  EXPECT_NE(ann.client.InRoom(), bob.client.InRoom());
  TestClient& loser = ann.client.InRoom() ? bob : ann;
  EXPECT_EQ(FailureCode(loser), static_cast<short>(ReturnCode::GameIdAlreadyExists));
  ASSERT_TRUE(ServiceUntil({&ann, &bob}, [&] { return loser.client.State() == ClientState::ConnectedToMasterServer; }));
}

TEST_F(MatchmakingTest, CreateWithoutNameGetsAServerChosenName) {
  ASSERT_TRUE(ann.client.CreateRoom(""));
  ASSERT_TRUE(ServiceUntil({&ann}, [&] { return ann.client.InRoom(); }));
  EXPECT_FALSE(ann.client.CurrentRoom()->name.empty());
}

TEST_F(MatchmakingTest, RoomsAreSeparatedByRegion) {
  TestClient carl("Carl");
  ASSERT_TRUE(ConnectToMaster(carl, server.Address(), "us"));
  ASSERT_TRUE(ann.client.CreateRoom("EUROOM"));
  ASSERT_TRUE(ServiceUntil({&ann}, [&] { return ann.client.InRoom(); }));
  // Ann is already inside the room, so a reply that it does not exist can only come from Carl's
  // different region.
  ASSERT_TRUE(carl.client.JoinRoom("EUROOM"));
  ASSERT_TRUE(ServiceUntil({&ann, &carl}, [&] { return carl.listener.Saw("OnJoinRoomFailed"); }));
  EXPECT_EQ(FailureCode(carl), static_cast<short>(ReturnCode::GameDoesNotExist));
}

TEST_F(MatchmakingTest, LobbyListsVisibleRoomsAndFollowsChanges) {
  // Bob enters the lobby before the room exists, so the empty list is a baseline and the room must
  // reach him as a later change.
  ASSERT_TRUE(bob.client.JoinLobby());
  ASSERT_TRUE(ServiceUntil({&bob}, [&] { return bob.listener.Saw("OnJoinedLobby"); }));
  EXPECT_EQ(bob.client.State(), ClientState::JoinedLobby);
  EXPECT_TRUE(bob.client.InLobby());
  EXPECT_TRUE(bob.client.RoomList().empty());

  ASSERT_TRUE(ann.client.CreateRoom("LISTED"));
  ASSERT_TRUE(ServiceUntil({&ann, &bob}, [&] { return bob.client.RoomList().size() == 1; }));
  EXPECT_EQ(bob.client.RoomList()[0].name, "LISTED");
  EXPECT_EQ(bob.client.RoomList()[0].playerCount, 1);

  // Hiding the room takes it off the list.
  ASSERT_TRUE(ann.client.SetRoomVisible(false));
  ASSERT_TRUE(ServiceUntil({&ann, &bob}, [&] { return bob.client.RoomList().empty(); }));
  bool sawRemoval = false;
  // A removal arrives as an entry with removedFromList set. The room's earlier appearance was
  // recorded under the same name, so both conditions must hold on one entry.
  for (const RoomInfo& info : bob.listener.roomListUpdates) sawRemoval |= info.name == "LISTED" && info.removedFromList;
  EXPECT_TRUE(sawRemoval);
}

TEST_F(MatchmakingTest, MasterLeavingHandsMasterToTheOtherPlayer) {
  ASSERT_TRUE(MeetInRoom(ann, bob, "HANDOVER"));
  ASSERT_TRUE(ann.client.LeaveRoom(false));
  ASSERT_TRUE(ServiceUntil({&ann, &bob}, [&] {
    // SetUp already recorded one OnConnectedToMaster, so only a count of 2 proves that Ann
    // returned after leaving.
    return bob.listener.Saw("OnMasterClientSwitched 2") && ann.listener.Saw("OnConnectedToMaster") &&
           ann.listener.Count("OnConnectedToMaster") == 2;
  }));
  EXPECT_TRUE(bob.listener.Saw("OnPlayerLeftRoom 1"));
  EXPECT_TRUE(bob.client.IsMasterClient());
  EXPECT_TRUE(bob.client.LocalPlayer().isMasterClient);
  EXPECT_EQ(bob.client.CurrentRoom()->PlayerCount(), 1);
  // The leaver: OnLeftRoom, then back on the master server.
  ASSERT_TRUE(ann.listener.Saw("OnLeftRoom"));
  EXPECT_FALSE(ann.client.InRoom());
  EXPECT_EQ(ann.client.State(), ClientState::ConnectedToMasterServer);
}

TEST_F(MatchmakingTest, LeavingAsInactiveKeepsTheSeatForTheTimeToLive) {
  RoomOptions options;
  options.playerTtlMs = 5000;
  ASSERT_TRUE(MeetInRoom(ann, bob, "INACTIVE", options));
  ASSERT_TRUE(bob.client.LeaveRoom(true));
  ASSERT_TRUE(ServiceUntil({&ann, &bob}, [&] { return ann.listener.Saw("OnPlayerLeftRoom 2 inactive"); }));
  // An inactive player keeps the seat and still counts: the total stays at 2, whereas a full leave
  // in the previous test brought it down to 1.
  EXPECT_EQ(ann.client.CurrentRoom()->PlayerCount(), 2);
  EXPECT_TRUE(ann.client.FindPlayer(2)->isInactive);
}

TEST_F(MatchmakingTest, OperationsOutsideTheirStateAreRefused) {
  // Ann is on the master server, in neither a room nor a lobby, so these calls must be refused at
  // once, without servicing.
  EXPECT_FALSE(ann.client.LeaveRoom());
  EXPECT_FALSE(ann.client.RaiseEvent(2, Value(1)));
  EXPECT_FALSE(ann.client.SetRoomOpen(false));
  // Instantiate returns a number rather than a bool, so refusal shows as 0.
  EXPECT_EQ(ann.client.Instantiate("Bottle", Vec3{}), 0);
  EXPECT_FALSE(ann.client.LeaveLobby());
  ASSERT_TRUE(ann.client.CreateRoom("BUSY"));
  // One matchmaking request at a time.
  EXPECT_FALSE(ann.client.JoinRandomRoom());
  ASSERT_TRUE(ServiceUntil({&ann}, [&] { return ann.client.InRoom(); }));
  EXPECT_FALSE(ann.client.CreateRoom("OTHER"));
  EXPECT_FALSE(ann.client.JoinLobby());
}

}  // namespace
}  // namespace roomservice::testing

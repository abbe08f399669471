// The lobby and matchmaking of the master-server role in-process: the room list a lobby
// member gets on joining and the changes it is sent at each refresh (and only then), who
// stops getting them, and where matchmaking sends a player or why it does not.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "roomservice/protocol/ReturnCode.h"
#include "support/RoleHarness.h"

namespace roomservice::testing {
namespace {

using namespace protocol;
using server::Session;

// Fixture of the lobby tests: Ann and Bob are two sessions on the master server, kept as pointers
// into the harness. Tests hand requests to the roles with Deliver, move time with Advance and read
// back what each session was sent since the last ClearSent.
class LobbyRoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ann = &harness.OnMaster("Ann");
    bob = &harness.OnMaster("Bob");
    // What the two were sent while connecting is dropped, so counts such as Bob's zero messages or
    // Ann's four OkReply start from nothing.
    harness.ClearSent();
  }
  // A room of one player on the game server, as matchmaking would have sent it there.
  Session& Host(const std::string& name, RoomOptionsRecord options = {}) {
    // Each room takes a ticket of its own. The check below is an EXPECT because an ASSERT needs a
    // function returning void, and this one returns the host's session, with which tests change
    // the room later.
    Session& game = harness.EnterGame(JoinMode::Create, name, harness.Ticket(), options);
    EXPECT_TRUE(harness.Last<GameJoined>(game)) << name;
    return game;
  }
  // The room-list changes the session was sent, in order.
  std::vector<RoomList> Changes(const Session& session) {
    std::vector<RoomList> changes;
    // Full lists are left out, so the answer to JoinLobby does not count as a change.
    for (const RoomList& list : harness.Received<RoomList>(session))
      if (!list.isFullList) changes.push_back(list);
    return changes;
  }
  void Refresh() { harness.Advance(harness.context.config.lobbyUpdateMs); }
  std::uint32_t ErrorCode(const Session& session) {
    // Only the latest error counts, and 0 means there was none. A test that provokes two errors in
    // a row clears the sent messages between them.
    const std::optional<ErrorReply> error = harness.Last<ErrorReply>(session);
    return error ? static_cast<std::uint32_t>(error->code) : 0;
  }

  RoleHarness harness;
  Session* ann = nullptr;
  Session* bob = nullptr;
};

TEST_F(LobbyRoleTest, JoiningSendsTheFullListThenEachRefreshOnlyTheChanges) {
  // OLD exists before Ann joins, so it belongs in her full list and must not come again as a
  // change.
  Host("OLD");
  harness.Deliver(*ann, JoinLobby{1});
  ASSERT_TRUE(harness.Last<OkReply>(*ann));
  std::optional<RoomList> full = harness.Last<RoomList>(*ann);
  ASSERT_TRUE(full);
  EXPECT_TRUE(full->isFullList);
  ASSERT_EQ(full->rooms.size(), 1u);
  EXPECT_EQ(full->rooms[0].name, "OLD");
  EXPECT_EQ(full->rooms[0].playerCount, 1);
  harness.ClearSent();

  Session& host = Host("NEW");
  // The interval is advanced in two halves to show both sides of the deadline: silence after the
  // first, one change list after the second.
  harness.Advance(harness.context.config.lobbyUpdateMs / 2);
  EXPECT_TRUE(Changes(*ann).empty());  // not before the refresh is due
  harness.Advance(harness.context.config.lobbyUpdateMs / 2);
  ASSERT_EQ(Changes(*ann).size(), 1u);
  const std::vector<RoomListEntry> added = Changes(*ann)[0].rooms;
  ASSERT_EQ(added.size(), 1u);  // OLD did not change
  EXPECT_EQ(added[0].name, "NEW");
  EXPECT_FALSE(added[0].removed);

  // Nothing changed: nothing sent. Hidden: sent as removed.
  harness.ClearSent();
  Refresh();
  EXPECT_TRUE(Changes(*ann).empty());
  // The mask picks which flag applies; the two values after it are open and visible. Here only
  // visibility changes, to false. The quiet refresh before added no list, so the single one
  // expected below is the removal.
  harness.Deliver(host, SetRoomFlags{2, SetRoomFlags::CHANGE_VISIBLE, true, false});
  Refresh();
  ASSERT_EQ(Changes(*ann).size(), 1u);
  ASSERT_EQ(Changes(*ann)[0].rooms.size(), 1u);
  EXPECT_EQ(Changes(*ann)[0].rooms[0].name, "NEW");
  EXPECT_TRUE(Changes(*ann)[0].rooms[0].removed);
  // Bob never joined the lobby.
  EXPECT_EQ(harness.SentTo(*bob), 0u);
}

// Every way out of the lobby: leaving it, matchmaking (whatever its answer), the connection.
struct LeaveCase {
  // Becomes the suffix of the generated test's name, so it must be unique and hold only letters,
  // digits or underscores.
  const char* name;
  Message message;  // what Ann sends (none when her connection is lost)
  // When true the connection is dropped and the message is not delivered; it then only fills its
  // field.
  bool dropped;
};
// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const LeaveCase& testCase, std::ostream* out) { *out << testCase.name; }

class LobbyLeaveTest : public LobbyRoleTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LobbyLeaveTest, EndsTheMembershipAndItsUpdates) {
  const LeaveCase& testCase = GetParam();
  harness.Deliver(*ann, JoinLobby{1});
  // Bob stays in as the control: the one change he gets at the end proves that the refresh did
  // send, so Ann's silence comes from her leaving.
  harness.Deliver(*bob, JoinLobby{1});
  ASSERT_EQ(harness.roles.Lobby().MemberCount(ann->scope), 2u);
  // Ann's session is still read after the drop, so the harness has to keep the object alive past
  // this call.
  if (testCase.dropped) harness.Drop(*ann);
  else harness.Deliver(*ann, testCase.message);
  EXPECT_FALSE(ann->inLobby);
  EXPECT_EQ(harness.roles.Lobby().MemberCount(ann->scope), 1u);
  harness.ClearSent();
  Host("LATER");
  Refresh();
  EXPECT_TRUE(Changes(*ann).empty());
  EXPECT_EQ(Changes(*bob).size(), 1u);
}

// No room is hosted when these requests arrive, so JoinRoomMissing and JoinRandomNoMatch find
// nothing and must still end the membership.
INSTANTIATE_TEST_SUITE_P(Ways, LobbyLeaveTest,
                         ::testing::Values(LeaveCase{"LeaveLobby", LeaveLobby{2}, false},
                                           LeaveCase{"CreateRoom", CreateRoom{3, "MINE", {}}, false},
                                           LeaveCase{"JoinRoomMissing", JoinRoom{4, "NOSUCH"}, false},
                                           LeaveCase{"JoinRandomNoMatch", JoinRandomRoom{5}, false},
                                           LeaveCase{"ConnectionLost", LeaveLobby{0}, true}),
                         [](const ::testing::TestParamInfo<LeaveCase>& info) { return info.param.name; });

TEST_F(LobbyRoleTest, TheLastMemberGoneTheLobbyIsForgotten) {
  harness.Deliver(*ann, JoinLobby{1});
  harness.Deliver(*ann, JoinLobby{1});  // twice: still one membership
  EXPECT_EQ(harness.roles.Lobby().MemberCount(ann->scope), 1u);
  harness.Deliver(*ann, LeaveLobby{2});
  EXPECT_EQ(harness.roles.Lobby().MemberCount(ann->scope), 0u);
  harness.Deliver(*ann, LeaveLobby{3});  // not in it: still answered
  // Two joins and two leaves, each answered once, including the repeated ones.
  EXPECT_EQ(harness.Received<OkReply>(*ann).size(), 4u);
}

// The closed flag and maxPlayers shape the room TARGET; roomName is what Ann asks for, and code is
// the answer she should get.
struct MatchCase {
  const char* name;
  bool closed;
  std::uint8_t maxPlayers;
  const char* roomName;
  ReturnCode code;
};
void PrintTo(const MatchCase& testCase, std::ostream* out) { *out << testCase.name; }

class JoinByNameTest : public LobbyRoleTest, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(JoinByNameTest, SendsThePlayerToTheRoomOrSaysWhyNot) {
  const MatchCase& testCase = GetParam();
  RoomOptionsRecord options;
  options.maxPlayers = testCase.maxPlayers;
  // The host takes one seat: a limit of 4 leaves three free, while a limit of 1 makes the room
  // full at once.
  Session& host = Host("TARGET", options);
  if (testCase.closed) harness.Deliver(host, SetRoomFlags{2, SetRoomFlags::CHANGE_OPEN, false, true});
  harness.Deliver(*ann, JoinRoom{9, testCase.roomName});
  if (testCase.code == ReturnCode::Ok) {
    const std::optional<RoomAddress> address = harness.Last<RoomAddress>(*ann);
    ASSERT_TRUE(address);
    EXPECT_EQ(address->requestId, 9u);
    EXPECT_EQ(address->roomName, "TARGET");
    EXPECT_EQ(address->gamePort, 0);  // one listener: the endpoint already in use
    EXPECT_FALSE(harness.Last<ErrorReply>(*ann));
    return;
  }
  // A refusal must carry no address, just as the success above must carry no error.
  EXPECT_FALSE(harness.Last<RoomAddress>(*ann));
  EXPECT_EQ(ErrorCode(*ann), static_cast<std::uint32_t>(testCase.code));
}

// Each failing case differs from Open in one field, so the expected code can come from that field
// alone.
INSTANTIATE_TEST_SUITE_P(Rooms, JoinByNameTest,
                         ::testing::Values(MatchCase{"Open", false, 4, "TARGET", ReturnCode::Ok},
                                           MatchCase{"Missing", false, 4, "NOSUCH", ReturnCode::GameDoesNotExist},
                                           MatchCase{"Closed", true, 4, "TARGET", ReturnCode::GameClosed},
                                           MatchCase{"Full", false, 1, "TARGET", ReturnCode::GameFull}),
                         [](const ::testing::TestParamInfo<MatchCase>& info) { return info.param.name; });

TEST_F(LobbyRoleTest, RandomJoinFindsOnlyAnOpenVisibleRoomWithASeat) {
  harness.Deliver(*ann, JoinRandomRoom{1});
  EXPECT_EQ(ErrorCode(*ann), static_cast<std::uint32_t>(ReturnCode::NoMatchFound));
  Session& hidden = Host("HIDDEN");
  // HIDDEN stays open and FULL stays visible, so each room fails for a single reason.
  harness.Deliver(hidden, SetRoomFlags{2, SetRoomFlags::CHANGE_VISIBLE, true, false});
  RoomOptionsRecord single;
  single.maxPlayers = 1;
  Host("FULL", single);
  // Without this, the error of the first attempt could pass for the answer to the second.
  harness.ClearSent();
  harness.Deliver(*ann, JoinRandomRoom{3});
  EXPECT_EQ(ErrorCode(*ann), static_cast<std::uint32_t>(ReturnCode::NoMatchFound));
  // The only room that qualifies, so the result does not depend on how a random join chooses.
  Host("OPEN");
  harness.Deliver(*ann, JoinRandomRoom{4});
  ASSERT_TRUE(harness.Last<RoomAddress>(*ann));
  EXPECT_EQ(harness.Last<RoomAddress>(*ann)->roomName, "OPEN");
}

TEST_F(LobbyRoleTest, CreatingRefusesATakenNameAndNamesAnUnnamedRoom) {
  Host("TAKEN");
  harness.Deliver(*ann, CreateRoom{1, "TAKEN", {}});
  EXPECT_EQ(ErrorCode(*ann), static_cast<std::uint32_t>(ReturnCode::GameIdAlreadyExists));
  // An empty name leaves the choice to the server; the test asks only that the result is not empty
  // and not the name in use.
  harness.Deliver(*bob, CreateRoom{2, "", {}});
  const std::optional<RoomAddress> named = harness.Last<RoomAddress>(*bob);
  ASSERT_TRUE(named);
  EXPECT_FALSE(named->roomName.empty());
  EXPECT_NE(named->roomName, "TAKEN");
}

// Players of different regions never meet: each region's lobby and rooms are its own.
TEST_F(LobbyRoleTest, ARoomOfOneRegionIsNotFoundFromAnother) {
  Host("EUROOM");
  // Carl logs in by hand rather than through OnMaster, so that his request can name its own
  // region.
  Session& carl = harness.Connect();
  Authenticate request;
  request.role = AuthRole::MasterServer;
  request.appId = "binquake-test";
  request.region = "us";
  harness.Deliver(carl, request);
  // If the region were not taken over, the checks below would say nothing about separation, so the
  // test stops here.
  ASSERT_EQ(carl.region, "us");
  harness.Deliver(carl, JoinRoom{1, "EUROOM"});
  EXPECT_EQ(ErrorCode(carl), static_cast<std::uint32_t>(ReturnCode::GameDoesNotExist));
  harness.Deliver(carl, JoinLobby{2});
  // A list must arrive even with no rooms to show; a missing reply would not prove the region
  // empty.
  const std::optional<RoomList> list = harness.Last<RoomList>(carl);
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->rooms.empty());
}

}  // namespace
}  // namespace roomservice::testing

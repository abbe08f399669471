// Which role serves which message: every client message is served only by a session of the
// role it needs, and any other session is refused with NotAllowed, the reason of that
// message, and its own request id (0 for messages that carry none). Driven in-process.

#include <gtest/gtest.h>

#include <ostream>

#include "roomservice/protocol/ReturnCode.h"
#include "support/RoleHarness.h"

namespace roomservice::testing {
namespace {

using namespace protocol;
using server::Session;
using server::SessionRole;

// The states a session can be in when a message arrives. SessionOf brings a session into one of
// them by delivering real messages, and RoleOf gives the role it must then have. Seated and
// LeftRoom share the game server role and differ only in whether the session is still in a room,
// which is why the role alone does not decide every refusal.
enum class Kind { Fresh, NameServer, MasterServer, Seated, LeftRoom };

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::Fresh: return "fresh";
    case Kind::NameServer: return "name server";
    case Kind::MasterServer: return "master server";
    case Kind::Seated: return "seated";
    case Kind::LeftRoom: return "left its room";
  }
  // Reached only for a value outside the enum. The switch has no default, so a compiler can warn
  // when a new kind is not handled.
  return "?";
}

// A session in the given state, with what it was sent so far cleared.
Session& SessionOf(RoleHarness& harness, Kind kind) {
  Session* session = nullptr;
  switch (kind) {
    // Connected but silent: no message has given this session a role yet.
    case Kind::Fresh: session = &harness.Connect(); break;
    case Kind::NameServer: {
      session = &harness.Connect();
      Authenticate request;
      request.role = AuthRole::NameServer;
      request.appId = "binquake-test";
      harness.Deliver(*session, request);
      break;
    }
    case Kind::MasterServer: session = &harness.OnMaster("Ann"); break;
    case Kind::Seated:
    case Kind::LeftRoom:
      // Both kinds start by creating and entering the room, so the harness already has one room
      // when a Seated session is returned.
      session = &harness.EnterGame(JoinMode::Create, "ROOM", harness.Ticket());
      // Leaving takes the session out of its room but not out of its role, so later room messages
      // are refused with "Not in a room".
      if (kind == Kind::LeftRoom) harness.Deliver(*session, LeaveGame{4, false});
      break;
  }
  // Setting up produces replies of its own. Dropping them lets a test count only what its own
  // message caused.
  harness.ClearSent();
  return *session;
}

// Kept apart from SessionOf, so the expected role is stated here and not read back from the
// session under test.
SessionRole RoleOf(Kind kind) {
  switch (kind) {
    case Kind::Fresh: return SessionRole::None;
    case Kind::NameServer: return SessionRole::NameServer;
    case Kind::MasterServer: return SessionRole::MasterServer;
    case Kind::Seated:
    case Kind::LeftRoom: return SessionRole::GameServer;
  }
  return SessionRole::None;
}

// One row of the table: the state to start from, the message to deliver, and the exact text and
// request id of the expected refusal. The id repeats the message's own, or is 0 where a client
// message has none or the message is one that only a server sends.
struct RefusalCase {
  const char* name;
  Kind from;
  Message message;
  const char* text;
  std::uint32_t requestId;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in place
// of the raw bytes of the struct.
void PrintTo(const RefusalCase& testCase, std::ostream* out) { *out << testCase.name; }

// Names a room other than the one a Seated session is in, so a name clash cannot be the cause of
// the refusal. The ticket is empty, which must not matter, because the session is turned away for
// being in use.
JoinGame CreateRequest() {
  JoinGame request = RoleHarness::JoinRequest(JoinMode::Create, "OTHER", "");
  request.requestId = 21;
  return request;
}

// Serves both the refused second authentication and, in the test of first messages, an accepted
// one. It sets no region, so the server has to choose.
Authenticate AuthenticateRequest(AuthRole role) {
  Authenticate request;
  request.requestId = 20;
  request.role = role;
  request.appId = "binquake-test";
  return request;
}

// Adds nothing to the base; TEST_P needs a named fixture that carries the parameter type.
class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, IsNotAllowedWithItsReasonAndChangesNothing) {
  const RefusalCase& testCase = GetParam();
  RoleHarness harness;
  Session& session = SessionOf(harness, testCase.from);
  // Counted after the setup, because a Seated session has already created a room: the number to
  // keep is then 1, not 0.
  const std::size_t roomsBefore = harness.roles.Game().RoomCount();

  harness.Deliver(session, testCase.message);

  // Last finds one reply but would not reveal a second, so the count is checked first.
  ASSERT_EQ(harness.SentTo(session), 1u) << "from a " << KindName(testCase.from) << " session";
  const std::optional<ErrorReply> error = harness.Last<ErrorReply>(session);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, static_cast<std::int16_t>(ReturnCode::NotAllowed));
  EXPECT_EQ(error->message, testCase.text);
  EXPECT_EQ(error->requestId, testCase.requestId);
  // The reply names the type of the refused message even where the request id is 0. A RaiseEvent
  // refused on the master server, for example, is recognisable by its type alone.
  EXPECT_EQ(error->requestType, static_cast<std::uint8_t>(TypeOf(testCase.message)));
  // Refused before any role saw it: the session, the rooms and everyone else are as before.
  EXPECT_EQ(harness.host.sent.size(), 1u);
  // A refusal here leaves the connection open, unlike a first message with a wrong application or
  // region, which ends it.
  EXPECT_TRUE(harness.host.disconnects.empty());
  // For a Fresh session this means the role is still None: a refused message does not count as the
  // one that assigns a role.
  EXPECT_EQ(session.role, RoleOf(testCase.from));
  EXPECT_EQ(harness.roles.Game().RoomCount(), roomsBefore);
}

// The last argument turns each row's name into the test's name, so names must be unique and made
// of letters and digits. Request ids differ between message types, so an id taken from elsewhere
// would be noticed. The rows with server messages carry ids 31 and 32 but expect 0.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusalTest,
    ::testing::Values(
        RefusalCase{"AuthenticateOnMaster", Kind::MasterServer, AuthenticateRequest(AuthRole::MasterServer),
                    "Already authenticated", 20},
        RefusalCase{"AuthenticateOnNameServer", Kind::NameServer, AuthenticateRequest(AuthRole::NameServer),
                    "Already authenticated", 20},
        RefusalCase{"AuthenticateInRoom", Kind::Seated, AuthenticateRequest(AuthRole::NameServer),
                    "Already authenticated", 20},
        RefusalCase{"JoinGameOnMaster", Kind::MasterServer, CreateRequest(), "This connection is in use", 21},
        RefusalCase{"JoinGameInRoom", Kind::Seated, CreateRequest(), "This connection is in use", 21},
        RefusalCase{"JoinLobbyFirst", Kind::Fresh, JoinLobby{22}, "Lobbies are on the master server", 22},
        RefusalCase{"LeaveLobbyInRoom", Kind::Seated, LeaveLobby{23}, "Lobbies are on the master server", 23},
        RefusalCase{"CreateRoomFirst", Kind::Fresh, CreateRoom{24, "X", {}}, "Matchmaking is on the master server", 24},
        RefusalCase{"JoinRoomOnNameServer", Kind::NameServer, JoinRoom{25, "X"}, "Matchmaking is on the master server",
                    25},
        RefusalCase{"JoinRandomRoomInRoom", Kind::Seated, JoinRandomRoom{26}, "Matchmaking is on the master server",
                    26},
        RefusalCase{"LeaveGameOnMaster", Kind::MasterServer, LeaveGame{27, false}, "Not on a game server", 27},
        RefusalCase{"LeaveGameFirst", Kind::Fresh, LeaveGame{27, true}, "Not on a game server", 27},
        RefusalCase{"SetNicknameFirst", Kind::Fresh, SetNickname{28, "Bea"}, "Not in a room", 28},
        RefusalCase{"SetNicknameOnNameServer", Kind::NameServer, SetNickname{28, "Bea"}, "Not in a room", 28},
        RefusalCase{"SetNicknameAfterLeaving", Kind::LeftRoom, SetNickname{28, "Bea"}, "Not in a room", 28},
        RefusalCase{"SetPropertiesOnMaster", Kind::MasterServer, SetProperties{29, {{"a", Value(1)}}}, "Not in a room",
                    29},
        RefusalCase{"SetRoomFlagsAfterLeaving", Kind::LeftRoom,
                    SetRoomFlags{30, SetRoomFlags::CHANGE_OPEN, false, true}, "Not in a room", 30},
        RefusalCase{"RaiseEventOnMaster", Kind::MasterServer, RaiseEvent{2, Receivers::All, Value(1)}, "Not in a room",
                    0},
        RefusalCase{"RemoteCallFirst", Kind::Fresh, RemoteCall{1001, "Hit", Receivers::Others, {}}, "Not in a room", 0},
        RefusalCase{"InstantiateAfterLeaving", Kind::LeftRoom, Instantiate{"Can", PoseRecord{1001}}, "Not in a room",
                    0},
        RefusalCase{"DestroyOnNameServer", Kind::NameServer, Destroy{1001}, "Not in a room", 0},
        RefusalCase{"PoseBatchOnMaster", Kind::MasterServer, PoseBatch{5, {}}, "Not in a room", 0},
        RefusalCase{"LoadSceneFirst", Kind::Fresh, LoadScene{1}, "Not in a room", 0},
        // What the server sends is never taken from a client; its request id is not the client's.
        RefusalCase{"ServerReplyFromClient", Kind::Seated, OkReply{31, 1}, "Not a client message", 0},
        RefusalCase{"ServerErrorFromClient", Kind::Fresh, ErrorReply{32, 1, 0, "x"}, "Not a client message", 0},
        RefusalCase{"ServerRelayFromClient", Kind::MasterServer, EventRelay{1, 2, Value(1)}, "Not a client message",
                    0}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// The other side of the table: each row's message is served for the session it names.
TEST(RoleDispatch, MessagesOfARoleAreServedInIt) {
  RoleHarness harness;
  // The steps on the master server run in order on one session. They are checked before the Seated
  // session is made, because SessionOf clears the sent messages at its end.
  Session& master = SessionOf(harness, Kind::MasterServer);
  harness.Deliver(master, JoinLobby{40});
  ASSERT_TRUE(harness.Last<OkReply>(master));
  EXPECT_EQ(harness.Last<OkReply>(master)->requestId, 40u);
  harness.Deliver(master, SetNickname{41, "Bea"});
  // On the master server the new name is checked on the session itself; in a room, further down,
  // it is checked through the message sent out.
  EXPECT_EQ(master.nickname, "Bea");
  harness.Deliver(master, CreateRoom{42, "MINE", {}});
  // Creating a room from the master server is answered with an address, not with a seat; the seat
  // comes from a JoinGame on a game server session.
  ASSERT_TRUE(harness.Last<RoomAddress>(master));
  EXPECT_EQ(harness.Last<RoomAddress>(master)->roomName, "MINE");
  // Nothing has been cleared since the setup, so this covers all three messages above.
  EXPECT_FALSE(harness.Last<ErrorReply>(master));

  Session& seated = SessionOf(harness, Kind::Seated);
  harness.Deliver(seated, SetNickname{43, "Cid"});
  ASSERT_TRUE(harness.Last<NicknameChanged>(seated));  // the room's nickname, told to the room
  EXPECT_EQ(harness.Last<NicknameChanged>(seated)->nickname, "Cid");
  // Receivers::All includes the sender, so the only player in the room gets its own event back.
  // The false delivers the message as unreliable.
  harness.Deliver(seated, RaiseEvent{5, Receivers::All, Value(7)}, false);
  ASSERT_TRUE(harness.Last<EventRelay>(seated));
  EXPECT_FALSE(harness.host.sent.back().reliable);  // the channel it came on
  harness.Deliver(seated, LeaveGame{44, false});
  ASSERT_TRUE(harness.Last<OkReply>(seated));
  // The request type ties this OkReply to the leave request and not to an earlier one.
  EXPECT_EQ(harness.Last<OkReply>(seated)->requestType, static_cast<std::uint8_t>(MessageType::LeaveGame));
  EXPECT_FALSE(harness.Last<ErrorReply>(seated));
}

// The first message decides the role; the name server's answer carries a ticket the master
// and game servers take.
TEST(RoleDispatch, TheFirstMessageGivesTheSessionItsRole) {
  RoleHarness harness;
  Session& name = harness.Connect();
  harness.Deliver(name, AuthenticateRequest(AuthRole::NameServer));
  EXPECT_EQ(name.role, SessionRole::NameServer);
  const std::optional<AuthenticateReply> reply = harness.Last<AuthenticateReply>(name);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->region, "eu");  // none asked for: the server's first
  EXPECT_FALSE(reply->ticket.empty());
  EXPECT_EQ(reply->masterPort, 0);  // one listener: the same endpoint

  Session& master = harness.OnMaster("Ann");
  EXPECT_EQ(master.role, SessionRole::MasterServer);
  EXPECT_EQ(master.nickname, "Ann");
  EXPECT_FALSE(master.userId.empty());

  // The ticket comes from the name server's reply and not from the harness, and the user id must
  // match that reply, which shows that the identity travels with the ticket.
  Session& game = harness.EnterGame(JoinMode::Create, "ROOM", reply->ticket);
  EXPECT_EQ(game.role, SessionRole::GameServer);
  EXPECT_EQ(game.userId, reply->userId);
  ASSERT_TRUE(harness.Last<GameJoined>(game));
}

// A first message the server cannot take is answered and the connection closed; it keeps
// no role, so nothing else is served on it.
TEST(RoleDispatch, AClientOfAnotherApplicationOrRegionIsDisconnectedWithoutARole) {
  struct Case {
    const char* appId;
    const char* region;
    ReturnCode code;
    DisconnectReason reason;
  };
  // Each row spoils one value and keeps the other valid: the first has a foreign application with
  // a known region, the second the right application with an unknown region.
  for (const Case& testCase :
       {Case{"other-game", "eu", ReturnCode::InvalidAuthentication, DisconnectReason::InvalidAuthentication},
        Case{"binquake-test", "mars", ReturnCode::InvalidRegion, DisconnectReason::InvalidRegion}}) {
    // A fresh harness for each row keeps the counts of disconnects and rooms from adding up across
    // rows.
    RoleHarness harness;
    Session& session = harness.Connect();
    // The ticket is a real one, so it cannot be the reason for the refusal.
    JoinGame request = RoleHarness::JoinRequest(JoinMode::Create, "ROOM", harness.Ticket());
    request.appId = testCase.appId;
    request.region = testCase.region;
    harness.Deliver(session, request);
    // The client must get the error as well as the disconnect, so that it learns the code and not
    // just that the connection ended.
    ASSERT_TRUE(harness.Last<ErrorReply>(session)) << testCase.appId << " " << testCase.region;
    EXPECT_EQ(harness.Last<ErrorReply>(session)->code, static_cast<std::int16_t>(testCase.code));
    ASSERT_EQ(harness.host.disconnects.size(), 1u);
    EXPECT_EQ(harness.host.disconnects[0].second, testCase.reason);
    EXPECT_EQ(session.role, SessionRole::None);
    // The request asked to create a room, so a count of 0 shows it was turned down before any room
    // was made.
    EXPECT_EQ(harness.roles.Game().RoomCount(), 0u);
  }
}

}  // namespace
}  // namespace roomservice::testing

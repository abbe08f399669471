// The game-server role in-process: a room's life from its creation to its close, joining,
// leaving and rejoining within the player time-to-live, relays to the right players, the
// room quota of its creator, and shutdown. Time moves only when the test moves it.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "roomservice/protocol/ReturnCode.h"
#include "support/RoleHarness.h"

namespace roomservice::testing {
namespace {

using namespace protocol;
using server::Session;

// With the defaults, Options(0) gives a room that keeps neither an absent player's seat nor an
// empty room, so leaving takes effect within the same delivery and needs no Advance.
RoomOptionsRecord Options(std::int32_t playerTtlMs, std::int32_t emptyRoomTtlMs = 0, std::uint8_t maxPlayers = 4) {
  RoomOptionsRecord options;
  options.maxPlayers = maxPlayers;
  options.playerTtlMs = playerTtlMs;
  options.emptyRoomTtlMs = emptyRoomTtlMs;
  return options;
}

// Ann creates ROOM with the options; Bob joins it.
class GameRoleTest : public ::testing::Test {
 protected:
  // Ann enters first, which makes her actor 1 and the master client, and Bob actor 2; the tests
  // below rely on these numbers. The sent messages are cleared last, so whatever a test finds
  // afterwards was caused by its own steps.
  void Meet(const RoomOptionsRecord& options) {
    annTicket = harness.Ticket();
    bobTicket = harness.Ticket();
    ann = &harness.EnterGame(JoinMode::Create, "ROOM", annTicket, options);
    bob = &harness.EnterGame(JoinMode::Join, "ROOM", bobTicket);
    ASSERT_TRUE(harness.Last<GameJoined>(*ann));
    ASSERT_TRUE(harness.Last<GameJoined>(*bob));
    bobToken = harness.Last<GameJoined>(*bob)->rejoinToken;
    harness.ClearSent();
  }
  // Looks the room up in the shared directory rather than in the game role, so a test can check
  // that both agree. It reads Ann's scope, so `ann` must be set before the call.
  std::optional<server::RoomEntry> Listed() { return harness.context.directory->Find(ann->scope, "ROOM"); }
  // Presents Bob's own ticket again, so only the token decides between success and refusal.
  Session& Rejoin(const std::string& token) {
    return harness.EnterGame(JoinMode::Rejoin, "ROOM", bobTicket, {}, token);
  }
  // Covers the messages since the last ClearSent, in the order they were sent: front() is what Ann
  // saw first, back() how it ended.
  std::vector<PlayerLeft> LeftSeenByAnn() { return harness.Received<PlayerLeft>(*ann); }

  RoleHarness harness;
  std::string annTicket, bobTicket, bobToken;
  // Both stay null until Meet, or the test itself, enters the players. They are not owned here.
  Session* ann = nullptr;
  Session* bob = nullptr;
};

// Enters the players by hand instead of calling Meet, because it checks the directory between the
// two entries and the replies that Meet would clear.
TEST_F(GameRoleTest, ARoomLivesFromItsCreationUntilItsLastPlayerLeaves) {
  annTicket = harness.Ticket();
  ann = &harness.EnterGame(JoinMode::Create, "ROOM", annTicket, Options(0));
  const std::optional<GameJoined> created = harness.Last<GameJoined>(*ann);
  ASSERT_TRUE(created);
  EXPECT_TRUE(created->created);
  EXPECT_EQ(created->actorNumber, 1);
  EXPECT_EQ(created->masterActorNumber, 1);
  ASSERT_TRUE(Listed());
  EXPECT_EQ(Listed()->playerCount, 1);
  EXPECT_EQ(harness.roles.Game().RoomCount(), 1u);

  bobTicket = harness.Ticket();
  bob = &harness.EnterGame(JoinMode::Join, "ROOM", bobTicket);
  const std::optional<GameJoined> joined = harness.Last<GameJoined>(*bob);
  ASSERT_TRUE(joined);
  EXPECT_FALSE(joined->created);
  EXPECT_EQ(joined->actorNumber, 2);
  EXPECT_EQ(joined->players.size(), 2u);
  ASSERT_TRUE(harness.Last<PlayerJoined>(*ann));
  EXPECT_EQ(harness.Last<PlayerJoined>(*ann)->player.actorNumber, 2);
  EXPECT_EQ(Listed()->playerCount, 2);

  // The master leaves: the other player is master now; the room stays.
  harness.Deliver(*ann, LeaveGame{5, false});
  ASSERT_TRUE(harness.Last<MasterChanged>(*bob));
  EXPECT_EQ(harness.Last<MasterChanged>(*bob)->actorNumber, 2);
  EXPECT_EQ(Listed()->playerCount, 1);
  EXPECT_EQ(harness.roles.Game().RoomCount(), 1u);

  // The room's empty time-to-live is 0, so the last leave closes it and removes its listing at
  // once, with no time advanced.
  harness.Deliver(*bob, LeaveGame{6, false});
  EXPECT_EQ(harness.roles.Game().RoomCount(), 0u);
  EXPECT_FALSE(Listed());
  // Gone for good: a join now finds no room.
  Session& late = harness.EnterGame(JoinMode::Join, "ROOM", harness.Ticket());
  ASSERT_TRUE(harness.Last<ErrorReply>(late));
  EXPECT_EQ(harness.Last<ErrorReply>(late)->code, static_cast<std::int16_t>(ReturnCode::GameDoesNotExist));
}

TEST_F(GameRoleTest, AnEmptyRoomIsKeptForItsTimeToLiveThenClosed) {
  // No player time-to-live, so both seats are freed at once and the room is empty as soon as Bob
  // is gone. One player leaves by message and the other by a lost connection, so the countdown is
  // seen to start after a mix of both.
  Meet(Options(0, 3000));
  harness.Deliver(*ann, LeaveGame{5, false});
  harness.Drop(*bob);
  harness.Advance(2900);
  EXPECT_EQ(harness.roles.Game().RoomCount(), 1u);
  EXPECT_TRUE(Listed());
  // Someone joining meanwhile keeps it open.
  Session& carl = harness.EnterGame(JoinMode::Join, "ROOM", harness.Ticket());
  ASSERT_TRUE(harness.Last<GameJoined>(carl));
  // 2900 + 5000 ms is far beyond the 3000 ms allowed, so the room stands only because Carl's join
  // called off the closing.
  harness.Advance(5000);
  EXPECT_EQ(harness.roles.Game().RoomCount(), 1u);
  harness.Deliver(carl, LeaveGame{6, false});
  // The countdown starts afresh when Carl leaves: at 2900 ms the room is still there, and 200 ms
  // more makes 3100, past the limit. Had the earlier 2900 ms counted, it would already be closed
  // here.
  harness.Advance(2900);
  EXPECT_EQ(harness.roles.Game().RoomCount(), 1u);
  harness.Advance(200);
  EXPECT_EQ(harness.roles.Game().RoomCount(), 0u);
  EXPECT_FALSE(Listed());
}

// How Bob goes away, how long he stays away, and whether his seat is still there for him.
struct AwayCase {
  const char* name;
  // In milliseconds; 0 keeps no seat, and the table below also uses -1, with which the seat is
  // still kept after 599000 ms.
  std::int32_t playerTtlMs;
  bool dropped;  // the connection was lost; else LeaveGame with becomeInactive
  std::uint64_t awayMs;
  // Describes the moment he goes away, while `rejoins` describes the state after awayMs. A seat
  // that is kept and then runs out has true here and false there.
  bool seatKept;  // the others saw him become inactive, not leave
  bool rejoins;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in failures
// instead of the raw bytes of the struct.
void PrintTo(const AwayCase& testCase, std::ostream* out) { *out << testCase.name; }

// Joins the fixture's players and helpers with GetParam, so each row of the table runs against a
// freshly met Ann and Bob.
class PlayerTimeToLiveTest : public GameRoleTest, public ::testing::WithParamInterface<AwayCase> {};

TEST_P(PlayerTimeToLiveTest, DecidesWhetherTheSeatWaitsForTheRejoin) {
  const AwayCase& testCase = GetParam();
  Meet(Options(testCase.playerTtlMs));
  // View ids are grouped in blocks by actor number: Bob is actor 2, so his first id is 2 *
  // VIEW_ID_BLOCK + 1, as Ann's is VIEW_ID_BLOCK + 1 in the pose test.
  const int bobObject = 2 * VIEW_ID_BLOCK + 1;
  harness.Deliver(*bob, Instantiate{"Can", PoseRecord{bobObject}});
  // The object and the property give the seat some state, so that a successful rejoin can be seen
  // to bring back more than the actor number.
  harness.Deliver(*bob, SetProperties{7, {{"ready", Value(true)}}});
  harness.ClearSent();

  if (testCase.dropped) harness.Drop(*bob);
  else harness.Deliver(*bob, LeaveGame{5, true});
  ASSERT_FALSE(LeftSeenByAnn().empty());
  // The first message is sent as he goes away, before any time passes, and tells whether the seat
  // is being held.
  EXPECT_EQ(LeftSeenByAnn().front().becameInactive, testCase.seatKept);
  harness.Advance(testCase.awayMs);

  // A seat that ran out (or was never kept) is left for good, its objects with it.
  const bool goneForGood = !testCase.rejoins;
  // A held seat that runs out produces a second PlayerLeft, this time final. With 5000 ms to live
  // and 5100 ms away, front() says inactive and back() says gone; after 4900 ms there is just the
  // first message, so both are the same one. Without a time-to-live the first message is already
  // final.
  EXPECT_EQ(!LeftSeenByAnn().back().becameInactive, goneForGood);
  EXPECT_EQ(harness.Received<Destroyed>(*ann).size(), goneForGood ? 1u : 0u);
  // An inactive player still counts as an occupant, so the directory says 2 until the seat runs
  // out.
  EXPECT_EQ(Listed()->playerCount, goneForGood ? 1 : 2);

  harness.ClearSent();
  Session& back = Rejoin(bobToken);
  if (!testCase.rejoins) {
    ASSERT_TRUE(harness.Last<ErrorReply>(back));
    // Ann keeps the room open, so the refusal is about the seat and not about a missing room. She
    // must not be told of the failed attempt either.
    EXPECT_EQ(harness.Last<ErrorReply>(back)->code, static_cast<std::int16_t>(ReturnCode::RejoinRefused));
    EXPECT_EQ(harness.SentTo(*ann), 0u);
    return;
  }
  const std::optional<GameJoined> rejoined = harness.Last<GameJoined>(back);
  ASSERT_TRUE(rejoined);
  EXPECT_EQ(rejoined->actorNumber, 2);
  // The token is not renewed by a rejoin, so the same one serves again after a further loss.
  EXPECT_EQ(rejoined->rejoinToken, bobToken);
  ASSERT_EQ(rejoined->objects.size(), 1u);
  EXPECT_EQ(rejoined->objects[0].pose.viewId, bobObject);
  const auto self = std::find_if(rejoined->players.begin(), rejoined->players.end(),
                                 [](const PlayerRecord& player) { return player.actorNumber == 2; });
  ASSERT_NE(self, rejoined->players.end());
  EXPECT_EQ(self->properties.at("ready"), Value(true));
  ASSERT_TRUE(harness.Last<PlayerJoined>(*ann));
  EXPECT_EQ(harness.Last<PlayerJoined>(*ann)->player.actorNumber, 2);
}

// The times lie 100 ms on either side of the 5000 ms limit, to pin down where the seat runs out.
// The names become part of the test names, so they must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Seats, PlayerTimeToLiveTest,
                         ::testing::Values(AwayCase{"DroppedBackInTime", 5000, true, 4900, true, true},
                                           AwayCase{"DroppedTooLong", 5000, true, 5100, true, false},
                                           AwayCase{"LeftInactiveBackInTime", 5000, false, 4900, true, true},
                                           AwayCase{"LeftInactiveTooLong", 5000, false, 5100, true, false},
                                           AwayCase{"DroppedWithoutTimeToLive", 0, true, 0, false, false},
                                           AwayCase{"LeftInactiveWithoutTimeToLive", 0, false, 0, false, false},
                                           AwayCase{"DroppedWithTheLongestTimeToLive", -1, true, 599000, true, true}),
                         [](const ::testing::TestParamInfo<AwayCase>& info) { return info.param.name; });

TEST_F(GameRoleTest, ARejoinNeedsTheSeatsUserAndToken) {
  Meet(Options(5000));
  harness.Drop(*bob);
  // A token of the right length but with other content, so the refusal cannot come from the length
  // alone.
  Session& wrongToken = Rejoin(std::string(bobToken.size(), '0'));
  ASSERT_TRUE(harness.Last<ErrorReply>(wrongToken));
  EXPECT_EQ(harness.Last<ErrorReply>(wrongToken)->code, static_cast<std::int16_t>(ReturnCode::RejoinRefused));
  // The reverse case: the right token with a new ticket, which stands for another user. Neither
  // half is enough by itself.
  Session& otherUser = harness.EnterGame(JoinMode::Rejoin, "ROOM", harness.Ticket(), {}, bobToken);
  ASSERT_TRUE(harness.Last<ErrorReply>(otherUser));
  EXPECT_EQ(harness.Last<ErrorReply>(otherUser)->code, static_cast<std::int16_t>(ReturnCode::RejoinRefused));
  // The seat still waits for Bob himself.
  ASSERT_TRUE(harness.Last<GameJoined>(Rejoin(bobToken)));
}

// Back before his old connection timed out: the new connection takes the seat over and the
// old one is closed by the server.
TEST_F(GameRoleTest, ARejoinWhileTheOldConnectionLivesTakesTheSeatOver) {
  Meet(Options(5000));
  Session& back = Rejoin(bobToken);
  ASSERT_TRUE(harness.Last<GameJoined>(back));
  ASSERT_EQ(harness.host.disconnects.size(), 1u);
  EXPECT_EQ(harness.host.disconnects[0].first, bob);
  EXPECT_EQ(harness.host.disconnects[0].second, DisconnectReason::ServerLogic);
  // The old session is detached from the room during the takeover, before its connection ends.
  // Otherwise its later end would be taken for Bob leaving and free the seat that the new session
  // now holds.
  EXPECT_EQ(bob->room, nullptr);
  // The old connection's end does not cost the new one its seat.
  harness.Drop(*bob);
  // Nothing was cleared since Meet, so this covers the takeover as well as the drop: Ann never
  // sees Bob leave.
  EXPECT_TRUE(LeftSeenByAnn().empty());
  harness.ClearSent();
  // The event carries actor number 2 to Ann, which proves that the new session really acts from
  // Bob's seat.
  harness.Deliver(back, RaiseEvent{3, Receivers::Others, Value(1)});
  ASSERT_TRUE(harness.Last<EventRelay>(*ann));
  EXPECT_EQ(harness.Last<EventRelay>(*ann)->senderActorNumber, 2);
}

struct RelayCase {
  const char* name;
  Receivers receivers;
  bool annGets;  // Ann is the master client
  bool bobGets;  // Bob raises
};
void PrintTo(const RelayCase& testCase, std::ostream* out) { *out << testCase.name; }

class RelayTest : public GameRoleTest, public ::testing::WithParamInterface<RelayCase> {};

TEST_P(RelayTest, AnEventReachesExactlyItsReceiversOnTheChannelItCameOn) {
  const RelayCase& testCase = GetParam();
  Meet(Options(0));
  // Carl sits alone in another room, there to catch a relay that crosses from one room to another.
  Session& carl = harness.EnterGame(JoinMode::Create, "ELSEWHERE", harness.Ticket());
  harness.ClearSent();
  for (const bool reliable : {true, false}) {
    harness.Deliver(*bob, RaiseEvent{9, testCase.receivers, Value(reliable)}, reliable);
    // Copied before clearing, so that the second pass of the loop starts with an empty record and
    // counts its own relays alone.
    const std::vector<RecordingHost::Sent> sent = harness.host.sent;
    harness.ClearSent();
    std::size_t toAnn = 0, toBob = 0;
    for (const RecordingHost::Sent& each : sent) {
      const auto* relay = std::get_if<EventRelay>(&each.message);
      // Every message sent must be a relay of this event; any other kind of message fails the
      // test.
      ASSERT_NE(relay, nullptr);
      EXPECT_EQ(relay->senderActorNumber, 2);
      EXPECT_EQ(relay->code, 9);
      EXPECT_EQ(relay->payload, Value(reliable));
      EXPECT_EQ(each.reliable, reliable);
      EXPECT_NE(each.to, &carl);
      // The comparison adds 0 or 1, and the totals are then compared exactly, so a relay delivered
      // twice fails just as a missing one does.
      toAnn += each.to == ann;
      toBob += each.to == bob;
    }
    EXPECT_EQ(toAnn, testCase.annGets ? 1u : 0u);
    EXPECT_EQ(toBob, testCase.bobGets ? 1u : 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Receivers, RelayTest,
                         ::testing::Values(RelayCase{"Others", Receivers::Others, true, false},
                                           RelayCase{"All", Receivers::All, true, true},
                                           RelayCase{"MasterClient", Receivers::MasterClient, true, false}),
                         [](const ::testing::TestParamInfo<RelayCase>& info) { return info.param.name; });

TEST_F(GameRoleTest, PosesOfOwnObjectsReachTheOthersAndForeignOnesAreRefused) {
  Meet(Options(0));
  const int annObject = VIEW_ID_BLOCK + 1;
  harness.Deliver(*ann, Instantiate{"Bottle", PoseRecord{annObject}});
  ASSERT_TRUE(harness.Last<Instantiated>(*bob));
  harness.ClearSent();
  PoseRecord moved{annObject, 1, 2, 0, 30};
  // Sent unreliably, as the last argument says. The 77 is the sender's own time stamp, which must
  // reach Bob unchanged.
  harness.Deliver(*ann, PoseBatch{77, {moved}}, false);
  const std::optional<PoseRelay> relay = harness.Last<PoseRelay>(*bob);
  ASSERT_TRUE(relay);
  EXPECT_EQ(relay->senderActorNumber, 1);
  EXPECT_EQ(relay->sentAtMs, 77u);
  ASSERT_EQ(relay->poses.size(), 1u);
  EXPECT_EQ(relay->poses[0], moved);
  EXPECT_FALSE(harness.Last<PoseRelay>(*ann));
  harness.ClearSent();
  // Bob names Ann's object with a different pose. Besides the refusal, this prepares the check at
  // the end: Carl must receive `moved`, which shows that the refused pose did not replace the
  // stored one.
  harness.Deliver(*bob, PoseBatch{78, {PoseRecord{annObject, 9, 9, 0, 0}}}, false);
  EXPECT_FALSE(harness.Last<PoseRelay>(*ann));
  ASSERT_TRUE(harness.Last<ErrorReply>(*bob));
  EXPECT_EQ(harness.Last<ErrorReply>(*bob)->code, static_cast<std::int16_t>(ReturnCode::NotAllowed));
  // A late joiner starts from the last pose the owner sent.
  Session& carl = harness.EnterGame(JoinMode::Join, "ROOM", harness.Ticket());
  const std::optional<GameJoined> joined = harness.Last<GameJoined>(carl);
  ASSERT_TRUE(joined);
  ASSERT_EQ(joined->objects.size(), 1u);
  EXPECT_EQ(joined->objects[0].pose, moved);
}

TEST(GameRoleQuota, ACreatorsRoomsCountUntilTheyClose) {
  server::ServerConfig config = RoleHarness::TestConfig();
  config.maxRoomsPerUser = 1;
  RoleHarness harness(config);
  // One ticket for all three attempts makes them the same user, whose limit is one open room.
  const std::string ticket = harness.Ticket();
  Session& first = harness.EnterGame(JoinMode::Create, "FIRST", ticket);
  ASSERT_TRUE(harness.Last<GameJoined>(first));
  Session& second = harness.EnterGame(JoinMode::Create, "SECOND", ticket);
  ASSERT_TRUE(harness.Last<ErrorReply>(second));
  EXPECT_EQ(harness.Last<ErrorReply>(second)->code, static_cast<std::int16_t>(ReturnCode::ServerFull));
  // The text is compared too, because it says that the user's own quota, not the server as a
  // whole, is full.
  EXPECT_EQ(harness.Last<ErrorReply>(second)->message, "You have too many open rooms");
  harness.Drop(first);  // no player time-to-live: the room closes
  EXPECT_EQ(harness.roles.Game().RoomCount(), 0u);
  // Accepted with the same ticket, so closing FIRST gave its place in the quota back, and the
  // refused SECOND used none up.
  Session& third = harness.EnterGame(JoinMode::Create, "THIRD", ticket);
  EXPECT_TRUE(harness.Last<GameJoined>(third));
}

TEST(GameRoleNames, ASecondRoomOfTheSameNameIsRefusedAndTheFirstStays) {
  RoleHarness harness;
  Session& ann = harness.EnterGame(JoinMode::Create, "SAME", harness.Ticket());
  Session& bob = harness.EnterGame(JoinMode::Create, "SAME", harness.Ticket());
  ASSERT_TRUE(harness.Last<GameJoined>(ann));
  ASSERT_TRUE(harness.Last<ErrorReply>(bob));
  EXPECT_EQ(harness.Last<ErrorReply>(bob)->code, static_cast<std::int16_t>(ReturnCode::GameIdAlreadyExists));
  EXPECT_EQ(harness.roles.Game().RoomCount(), 1u);
  EXPECT_EQ(ann.room != nullptr, true);
  // The refused creator must not end up in the existing room: a create never turns into a join.
  EXPECT_EQ(bob.room, nullptr);
}

TEST(GameRoleShutdown, ClosesEveryRoomAndDetachesItsPlayers) {
  RoleHarness harness;
  Session& ann = harness.EnterGame(JoinMode::Create, "ONE", harness.Ticket());
  Session& bob = harness.EnterGame(JoinMode::Create, "TWO", harness.Ticket());
  ASSERT_EQ(harness.roles.Game().RoomCount(), 2u);
  harness.roles.Shutdown();
  EXPECT_EQ(harness.roles.Game().RoomCount(), 0u);
  // The directory is emptied along with the role, so no listing is left pointing to a closed room.
  EXPECT_EQ(harness.context.directory->RoomCount(), 0u);
  EXPECT_EQ(ann.room, nullptr);
  EXPECT_EQ(bob.room, nullptr);
  // The connections closing afterwards find no room to leave.
  harness.ClearSent();
  // Both sessions outlive their rooms. As `room` is already null, ending them must neither touch a
  // closed room nor send anything.
  harness.Drop(ann);
  harness.Drop(bob);
  EXPECT_TRUE(harness.host.sent.empty());
}

}  // namespace
}  // namespace roomservice::testing

// A game's first tap is timed like every hand-over, against a real binquake-roomd: the game's match
// scene in this process is the room's master client, a bare room client plays the other device
// (Bob). Nobody taps the first turn of a game for 20 s: the beginner's device takes it as if
// tapped (the master's own at once; Bob's is told to, and when it stays silent the master sends
// the turn message itself), the piece comes into the beginner's hands, and the turn's clock runs
// and counts a miss as for any other turn. A tap given in time changes nothing.
#include <gtest/gtest.h>

#include "core/TurnClock.h"
#include "e2e/support/OnlineWorld.h"
#include "online/OnlineGameManager.h"
#include "online/OnlineProduct.h"

namespace bq::test {
namespace {

using roomservice::Value;
using roomservice::ValueArray;
using Kind = OnlineGameManager::ClockMessage;

Value ClockMessage(Kind kind, PlayerState player, std::int32_t msLeft, std::int32_t misses) {
  return Value(ValueArray{Value(static_cast<std::int32_t>(kind)), Value(static_cast<std::int32_t>(player)),
                          Value(msLeft), Value(misses)});
}

// The clock messages of `kind` Bob has heard, as [kind, player, msLeft, misses].
std::vector<ValueArray> Heard(const RoomPeer& peer, Kind kind) {
  std::vector<ValueArray> found;
  for (const roomservice::EventData& event : peer.events) {
    if (event.code != OnlineGameManager::TURN_CLOCK_EVENT_CODE || !event.content.IsArray()) continue;
    const ValueArray& values = event.content.AsArray();
    if (!values.empty() && values[0].IsInt() && values[0].AsInt() == static_cast<int>(kind)) found.push_back(values);
  }
  return found;
}

// The turn messages Bob has heard.
std::vector<roomservice::EventData> TurnMessages(const RoomPeer& peer) {
  std::vector<roomservice::EventData> found;
  for (const roomservice::EventData& event : peer.events) {
    if (event.code == OnlineGameManager::CONTINEU_NEXT_PLAYER_EVENT_CODE) found.push_back(event);
  }
  return found;
}

class OnlineFirstTapTest : public OnlineMatchFixture {
 protected:
  TurnClock& Clock() { return game->world().Get<TurnClock>(); }

  bool StillWaitsForTheFirstTurn() { return Match().isFirstTurn && Match().gameState == GameState::Prepare; }

  // Bob begins and his device says nothing: 20 s on (and not sooner) it is told to take the first
  // turn; 20 s after that the master sends the turn message itself, the game starts on Bob's turn,
  // and when no "ready" comes his turn is timed from the master and its miss counted.
  void BobsSilentFirstTurnIsTakenFromTheMaster(std::int32_t missesBefore) {
    ASSERT_TRUE(StillWaitsForTheFirstTurn());
    ASSERT_EQ(Match().currentPlayer, PlayerState::Player2) << "Bob begins";
    bob.events.clear();
    game->RunFor(TurnClock::TURN_SECONDS - 2, {&bob});
    EXPECT_TRUE(Heard(bob, Kind::HandOverRanOut).empty()) << "the first tap keeps its full time";
    ASSERT_TRUE(game->RunUntil([&] { return !Heard(bob, Kind::HandOverRanOut).empty(); }, {&bob}));
    ValueArray word = Heard(bob, Kind::HandOverRanOut).front();
    EXPECT_EQ(word[1].AsInt(), 2) << "Bob's device is told to take it";
    // Only the master says so: the same word from Bob changes nothing here.
    ASSERT_TRUE(bob.client.RaiseEvent(OnlineGameManager::TURN_CLOCK_EVENT_CODE,
                                      ClockMessage(Kind::HandOverRanOut, PlayerState::Player1, 0, 0)));

    // His device stays silent: it has as long again, then the turn message goes from the master.
    game->RunFor(TurnClock::TURN_SECONDS - 3, {&bob});
    EXPECT_TRUE(StillWaitsForTheFirstTurn()) << "Bob's device has its full time to take the turn";
    EXPECT_TRUE(TurnMessages(bob).empty());
    EXPECT_EQ(Heard(bob, Kind::HandOverRanOut).size(), 1u);
    std::uint64_t drawnBefore = Match().pieceDraw.Taken();
    ASSERT_TRUE(game->RunUntil([&] { return Match().gameState == GameState::Playing; }, {&bob}));
    EXPECT_FALSE(Match().isFirstTurn);
    EXPECT_EQ(Match().currentPlayer, PlayerState::Player2);
    EXPECT_EQ(Match().pieceDraw.Taken(), drawnBefore + 1) << "the game's first piece, once";
    ASSERT_TRUE(game->RunUntil([&] { return TurnMessages(bob).size() == 1; }, {&bob}));
    roomservice::EventData sent = TurnMessages(bob).front();
    EXPECT_EQ(sent.senderActorNumber, game->client().LocalPlayer().actorNumber);

    // Bob's own turn message for that tap, crossing the master's, begins nothing more.
    ASSERT_TRUE(bob.client.RaiseEvent(OnlineGameManager::CONTINEU_NEXT_PLAYER_EVENT_CODE, sent.content));
    Settle(0.3);
    EXPECT_EQ(Match().currentPlayer, PlayerState::Player2);
    EXPECT_EQ(Match().pieceDraw.Taken(), drawnBefore + 1);
    EXPECT_TRUE(log.Has("online: a turn message for a turn that has begun"));

    // No "ready" either: his turn is timed from the master, with its whole clock, and missed.
    ASSERT_TRUE(game->RunUntil([&] { return Clock().IsRunning(); }, {&bob}, 30));
    EXPECT_EQ(Clock().Player(), PlayerState::Player2);
    EXPECT_GT(Clock().SecondsLeft(), TurnClock::TURN_SECONDS - 1);
    ASSERT_TRUE(game->RunUntil([&] { return !Clock().IsRunning(); }, {&bob}, 30));
    EXPECT_EQ(Clock().MissesInARow(PlayerState::Player2), missesBefore + 1);
    ASSERT_TRUE(game->RunUntil([&] { return Heard(bob, Kind::RanOut).size() == 1; }, {&bob}));
    EXPECT_EQ(Match().gameState, GameState::Playing) << "one miss does not end the game";
  }
};

// The master's own player does not tap the first turn: 20 s on, it is taken as if tapped, once.
TEST_F(OnlineFirstTapTest, TheMastersUntappedFirstTurnIsTakenAfterTwentySecondsAndTimed) {
  ASSERT_TRUE(StillWaitsForTheFirstTurn());
  ASSERT_EQ(Match().currentPlayer, PlayerState::Player1);
  game->RunFor(TurnClock::TURN_SECONDS - 2, {&bob});
  EXPECT_TRUE(StillWaitsForTheFirstTurn()) << "the first tap keeps its full time";
  EXPECT_TRUE(TurnMessages(bob).empty());
  ASSERT_TRUE(game->RunUntil([&] { return Match().gameState == GameState::Playing; }, {&bob}));
  EXPECT_EQ(Match().currentPlayer, PlayerState::Player1);
  // The piece comes into the master's player's hands and the turn's clock runs.
  ASSERT_TRUE(game->RunUntil([&] { return Clock().IsRunning(); }, {&bob}));
  EXPECT_EQ(Clock().Player(), PlayerState::Player1);
  EXPECT_TRUE(Match().IsTochControlActive());
  ASSERT_TRUE(game->RunUntil([&] { return !Clock().IsRunning(); }, {&bob}, 30));
  EXPECT_EQ(Clock().MissesInARow(PlayerState::Player1), 1);
  EXPECT_EQ(TurnMessages(bob).size(), 1u) << "one turn message for the first turn";
  EXPECT_TRUE(Heard(bob, Kind::HandOverRanOut).empty()) << "the master's own tap is nobody else's to take";
}

// A tap given just in time starts the game as ever: nothing is taken for the player.
TEST_F(OnlineFirstTapTest, AFirstTapGivenInTimeIsTheOnlyOne) {
  game->RunFor(TurnClock::TURN_SECONDS - 2, {&bob});
  StartPlaying();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(game->RunUntil([&] { return Clock().IsRunning(); }, {&bob}));
  game->RunFor(4, {&bob});
  EXPECT_EQ(Match().currentPlayer, PlayerState::Player1);
  EXPECT_TRUE(Clock().IsRunning());
  EXPECT_GT(Clock().SecondsLeft(), TurnClock::TURN_SECONDS - 5) << "the turn's clock began at the tap";
  EXPECT_EQ(TurnMessages(bob).size(), 1u);
  EXPECT_TRUE(Heard(bob, Kind::HandOverRanOut).empty());
  EXPECT_FALSE(log.Has("did not take the turn it was handed"));
}

class OnlineFirstTapBobBeginsTest : public OnlineFirstTapTest {
 protected:
  OnlineFirstTapBobBeginsTest() { masterBegins = false; }
};

TEST_F(OnlineFirstTapBobBeginsTest, ASilentBeginnerCannotHoldTheFirstGame) {
  BobsSilentFirstTurnIsTakenFromTheMaster(0);
}

// The rematch begins with Bob, whose device says nothing: its first tap is timed as well.
TEST_F(OnlineFirstTapTest, ASilentBeginnerCannotHoldARematch) {
  StartPlaying();
  if (HasFatalFailure()) return;
  int bobsPiece = bob.client.Instantiate("can", {0.6f, 1.5f, 0}, 0);
  ASSERT_NE(bobsPiece, 0);
  ASSERT_TRUE(game->RunUntil([&] { return game->session().FindView(bobsPiece) != nullptr; }, {&bob}));
  ASSERT_TRUE(bob.client.RemoteCall(bobsPiece, OnlineProduct::ONLINE_TRIGGER_ENTER, roomservice::EventReceivers::Others,
                                    {Value(1)}));
  ASSERT_TRUE(game->RunUntil([&] { return Match().gameState == GameState::GameOver; }, {&bob}));
  bob.client.SetLocalPlayerProperties({{OnlineGameManager::PLAYER_READY_CUSTOM_PROPERTY_KEY, false}});
  Settle(0.3);
  // The game-over screen waits for the players, untimed.
  game->RunFor(TurnClock::TURN_SECONDS + 1, {&bob});
  EXPECT_EQ(Match().gameState, GameState::GameOver);
  ASSERT_TRUE(Press("RestartGameOnlineMode"));
  bob.client.SetLocalPlayerProperties({{OnlineGameManager::PLAYER_READY_CUSTOM_PROPERTY_KEY, true}});
  ASSERT_TRUE(
      game->RunUntil([&] { return StillWaitsForTheFirstTurn() && !Screens().gameoverScreen->activeSelf(); }, {&bob}));
  BobsSilentFirstTurnIsTakenFromTheMaster(0);
}

}  // namespace
}  // namespace bq::test

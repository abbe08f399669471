// The master client's turn clock against a real binquake-roomd: the game's match scene in this
// process is the room's master client, a bare room client plays the other device (Bob). Bob's
// device says his piece is in his hands; the master times the turn, tells Bob the time left, and
// 20 s of game time later tells him that he missed it. What only the master may say (the time
// left, a turn run out) is ignored when Bob says it, and a second "ready" in the same turn wins
// him no time, nor does the one his device says again after a dropped connection. A Bob who says
// nothing at all does not hold the match up: the master takes his steps and he forfeits.
#include <gtest/gtest.h>

#include "core/MatchPiece.h"
#include "core/TurnClock.h"
#include "e2e/support/OnlineWorld.h"
#include "online/OnlineGameManager.h"

namespace bq::test {
namespace {

using roomservice::Value;
using roomservice::ValueArray;
using Kind = OnlineGameManager::ClockMessage;

using OnlineTurnClockTest = OnlineMatchFixture;

Value ClockMessage(Kind kind, PlayerState player, std::int32_t msLeft, std::int32_t misses) {
  return Value(ValueArray{Value(static_cast<std::int32_t>(kind)), Value(static_cast<std::int32_t>(player)),
                          Value(msLeft), Value(misses)});
}

// The clock messages Bob has heard, as [kind, player, msLeft, misses].
std::vector<ValueArray> ClockMessages(const RoomPeer& peer) {
  std::vector<ValueArray> found;
  for (const roomservice::EventData& event : peer.events) {
    if (event.code == OnlineGameManager::TURN_CLOCK_EVENT_CODE && event.content.IsArray()) {
      found.push_back(event.content.AsArray());
    }
  }
  return found;
}

TEST_F(OnlineTurnClockTest, TheMasterTimesTheOtherPlayersTurnAndTellsHimWhenItRanOut) {
  StartPlaying();
  TurnClock& clock = game->world().Get<TurnClock>();
  ASSERT_TRUE(clock.rulesOn);
  ASSERT_TRUE(clock.decides) << "the master client decides";
  ASSERT_TRUE(game->RunUntil([&] { return clock.IsRunning(); }, {&bob})) << "the master's own first turn is timed";
  // The master's player lets the piece go in time: Bob hears it, and it is Bob's turn.
  GameObject* piece = Match().itemsInScene.back().item.Get();
  ASSERT_NE(piece, nullptr);
  piece->GetComponent<MatchPiece>()->DropWhereItIs();
  ASSERT_TRUE(game->RunUntil([&] { return !clock.IsRunning(); }, {&bob}));
  EXPECT_EQ(clock.MissesInARow(PlayerState::Player1), 0);
  ASSERT_TRUE(bob.client.RaiseEvent(OnlineGameManager::CONTINEU_NEXT_PLAYER_EVENT_CODE, Value(ValueArray{Value(1)})));
  ASSERT_TRUE(game->RunUntil([&] { return Match().currentPlayer == PlayerState::Player2; }, {&bob}));
  Settle(0.2);
  bob.events.clear();

  // Only the master says how much time is left or that a turn ran out: Bob's word changes nothing.
  ASSERT_TRUE(bob.client.RaiseEvent(OnlineGameManager::TURN_CLOCK_EVENT_CODE,
                                    ClockMessage(Kind::Running, PlayerState::Player2, 20000, 0)));
  ASSERT_TRUE(bob.client.RaiseEvent(OnlineGameManager::TURN_CLOCK_EVENT_CODE,
                                    ClockMessage(Kind::RanOut, PlayerState::Player1, 0, 3)));
  Settle(0.3);
  EXPECT_FALSE(clock.IsRunning());
  EXPECT_EQ(Match().gameState, GameState::Playing);
  EXPECT_EQ(clock.MissesInARow(PlayerState::Player1), 0);

  // Bob's piece is in his hands: the master times his turn and tells him the time left.
  ASSERT_TRUE(bob.client.RaiseEvent(OnlineGameManager::TURN_CLOCK_EVENT_CODE,
                                    ClockMessage(Kind::Ready, PlayerState::Player2, 20000, 0)));
  ASSERT_TRUE(game->RunUntil([&] { return clock.IsRunning(); }, {&bob}));
  EXPECT_EQ(clock.Player(), PlayerState::Player2);
  ASSERT_TRUE(game->RunUntil([&] { return !ClockMessages(bob).empty(); }, {&bob}));
  ValueArray first = ClockMessages(bob).front();
  EXPECT_EQ(first[0].AsInt(), static_cast<int>(Kind::Running));
  EXPECT_EQ(first[1].AsInt(), 2);
  EXPECT_GT(first[2].AsInt(), 19000);
  EXPECT_LE(first[2].AsInt(), 20000);

  // Ten seconds on, a second "ready" does not set the clock back.
  game->RunFor(10, {&bob});
  ASSERT_TRUE(bob.client.RaiseEvent(OnlineGameManager::TURN_CLOCK_EVENT_CODE,
                                    ClockMessage(Kind::Ready, PlayerState::Player2, 20000, 0)));
  Settle(0.3);
  EXPECT_LT(clock.SecondsLeft(), 10.0);
  // The master kept Bob's device told, about once a second.
  EXPECT_GE(ClockMessages(bob).size(), 9u);

  // At 20 s the turn is missed, by the master's count, and Bob's device is told so.
  ASSERT_TRUE(game->RunUntil([&] { return !clock.IsRunning(); }, {&bob}));
  EXPECT_EQ(clock.MissesInARow(PlayerState::Player2), 1);
  ASSERT_TRUE(game->RunUntil(
      [&] {
        std::vector<ValueArray> heard = ClockMessages(bob);
        return !heard.empty() && heard.back()[0].AsInt() == static_cast<int>(Kind::RanOut);
      },
      {&bob}));
  ValueArray ranOut = ClockMessages(bob).back();
  EXPECT_EQ(ranOut[1].AsInt(), 2);
  EXPECT_EQ(ranOut[3].AsInt(), 1);
  EXPECT_EQ(Match().gameState, GameState::Playing) << "one miss does not end the game";
}

// Bob never taps the hand-over after the master's piece: 20 s on, the master tells his device
// that the turn is his to take (and nothing sooner); once his device takes it, his piece's clock
// runs on the master.
TEST_F(OnlineTurnClockTest, AHandOverNobodyTapsIsHandedToTheNextPlayerAfterTwentySeconds) {
  StartPlaying();
  TurnClock& clock = game->world().Get<TurnClock>();
  ASSERT_TRUE(game->RunUntil([&] { return clock.IsRunning(); }, {&bob}));
  GameObject* piece = Match().itemsInScene.back().item.Get();
  ASSERT_NE(piece, nullptr);
  piece->GetComponent<MatchPiece>()->DropWhereItIs();
  ASSERT_TRUE(game->RunUntil([&] { return Match().isHandOverPending; }, {&bob}));
  bob.events.clear();
  auto handedOver = [&] {
    for (const ValueArray& heard : ClockMessages(bob)) {
      if (heard[0].AsInt() == static_cast<int>(Kind::HandOverRanOut)) return true;
    }
    return false;
  };
  game->RunFor(TurnClock::TURN_SECONDS - 2, {&bob});
  EXPECT_FALSE(handedOver()) << "the hand-over keeps its full time";
  ASSERT_TRUE(game->RunUntil(handedOver, {&bob}));
  ValueArray word;
  for (const ValueArray& heard : ClockMessages(bob)) {
    if (heard[0].AsInt() == static_cast<int>(Kind::HandOverRanOut)) word = heard;
  }
  EXPECT_EQ(word[1].AsInt(), 2) << "Bob moves next";
  // Bob's device takes the turn as a tap would, and says his piece is in his hands.
  ASSERT_TRUE(bob.client.RaiseEvent(OnlineGameManager::CONTINEU_NEXT_PLAYER_EVENT_CODE, Value(ValueArray{Value(1)})));
  ASSERT_TRUE(game->RunUntil([&] { return Match().currentPlayer == PlayerState::Player2; }, {&bob}));
  EXPECT_FALSE(Match().isHandOverPending);
  ASSERT_TRUE(bob.client.RaiseEvent(OnlineGameManager::TURN_CLOCK_EVENT_CODE,
                                    ClockMessage(Kind::Ready, PlayerState::Player2, 20000, 0)));
  ASSERT_TRUE(game->RunUntil([&] { return clock.IsRunning(); }, {&bob}));
  EXPECT_EQ(clock.Player(), PlayerState::Player2);
}

// The master's own turn, its piece let go at once: the hand-over is then Bob's to tap.
void PlayTheMastersTurn(OnlineWorld& game, OnlineGameManager& match, RoomPeer& bob) {
  TurnClock& clock = game.world().Get<TurnClock>();
  ASSERT_TRUE(game.RunUntil([&] { return clock.IsRunning() && clock.Player() == PlayerState::Player1; }, {&bob}));
  GameObject* piece = match.itemsInScene.back().item.Get();
  ASSERT_NE(piece, nullptr);
  piece->GetComponent<MatchPiece>()->DropWhereItIs();
  ASSERT_TRUE(
      game.RunUntil([&] { return match.isHandOverPending && match.currentPlayer == PlayerState::Player1; }, {&bob}));
}

int CountOf(const RoomPeer& peer, Kind kind) {
  int count = 0;
  for (const ValueArray& heard : ClockMessages(peer)) count += heard[0].AsInt() == static_cast<int>(kind) ? 1 : 0;
  return count;
}

// Bob's device never answers: it takes no turn it is handed, says no "ready", places nothing. The
// master gives it the hand-over time for each step, then sends the turn message itself, times
// Bob's turn itself, and offers the hand-over itself once the turn ran out; the third turn Bob
// lets run out forfeits the game, which the master wins.
TEST_F(OnlineTurnClockTest, ADeviceThatStaysSilentCannotStallTheMatch) {
  StartPlaying();
  TurnClock& clock = game->world().Get<TurnClock>();
  for (int miss = 1; miss <= TurnClock::MISSES_TO_FORFEIT; ++miss) {
    SCOPED_TRACE("miss " + std::to_string(miss));
    PlayTheMastersTurn(*game, Match(), bob);
    if (HasFatalFailure()) return;
    bob.events.clear();
    // The hand-over's time, then as long again for Bob's device to take the turn it was handed.
    game->RunFor(2 * TurnClock::TURN_SECONDS - 2, {&bob});
    EXPECT_EQ(CountOf(bob, Kind::HandOverRanOut), 1) << "Bob's device was told to take the turn";
    EXPECT_EQ(Match().currentPlayer, PlayerState::Player1) << "and has its full time for it";
    ASSERT_TRUE(game->RunUntil([&] { return Match().currentPlayer == PlayerState::Player2; }, {&bob}));
    EXPECT_FALSE(Match().isHandOverPending);
    // The turn message went from the master, once, with the master as the player whose turn ended.
    ASSERT_TRUE(game->RunUntil([&] { return bob.EventCount(OnlineGameManager::CONTINEU_NEXT_PLAYER_EVENT_CODE) == 1; },
                               {&bob}));
    for (const roomservice::EventData& event : bob.events) {
      if (event.code != OnlineGameManager::CONTINEU_NEXT_PLAYER_EVENT_CODE) continue;
      EXPECT_EQ(event.senderActorNumber, game->client().LocalPlayer().actorNumber);
      EXPECT_EQ(event.content.AsArray().front().AsInt(), 1);
    }
    if (miss == 1) {
      // Bob's own turn message for the same hand-over, had it crossed the master's, is void: the
      // turn stays his and no further piece is drawn.
      std::uint64_t drawn = Match().pieceDraw.Taken();
      ASSERT_TRUE(
          bob.client.RaiseEvent(OnlineGameManager::CONTINEU_NEXT_PLAYER_EVENT_CODE, Value(ValueArray{Value(1)})));
      Settle(0.3);
      EXPECT_EQ(Match().currentPlayer, PlayerState::Player2);
      EXPECT_EQ(Match().pieceDraw.Taken(), drawn);
      EXPECT_TRUE(log.Has("online: a turn message for a hand-over that has happened"));
    }

    // No "ready" comes: the master waits the hand-over time, then times Bob's turn itself.
    game->RunFor(TurnClock::TURN_SECONDS - 2, {&bob});
    EXPECT_FALSE(clock.IsRunning()) << "the ready has its full time";
    ASSERT_TRUE(game->RunUntil([&] { return clock.IsRunning(); }, {&bob}));
    EXPECT_EQ(clock.Player(), PlayerState::Player2);
    ASSERT_TRUE(game->RunUntil([&] { return CountOf(bob, Kind::Running) > 0; }, {&bob}));
    EXPECT_GT(clock.SecondsLeft(), TurnClock::TURN_SECONDS - 1) << "Bob's turn has its whole clock";
    ASSERT_TRUE(game->RunUntil([&] { return !clock.IsRunning(); }, {&bob}, 30));
    EXPECT_EQ(clock.MissesInARow(PlayerState::Player2), miss);
    ASSERT_TRUE(game->RunUntil([&] { return CountOf(bob, Kind::RanOut) == 1; }, {&bob}));
    if (miss == TurnClock::MISSES_TO_FORFEIT) break;

    // Bob's device places nothing: the master offers the hand-over as a placement would, and its
    // player moves next.
    EXPECT_EQ(Match().gameState, GameState::Playing);
    game->RunFor(TurnClock::TURN_SECONDS - 2, {&bob});
    EXPECT_FALSE(Match().isHandOverPending) << "the placement has its full time";
    ASSERT_TRUE(game->RunUntil([&] { return Match().isHandOverPending; }, {&bob}));
    EXPECT_EQ(Match().currentPlayer, PlayerState::Player2);
    ASSERT_TRUE(Tap());
    ASSERT_TRUE(game->RunUntil([&] { return Match().currentPlayer == PlayerState::Player1; }, {&bob}));
  }
  ASSERT_TRUE(game->RunUntil([&] { return Match().gameState == GameState::GameOver; }, {&bob}));
  EXPECT_TRUE(log.Has("online: Player2 forfeits the game on the turn clock"));
  EXPECT_EQ(clock.MissesInARow(PlayerState::Player1), 0);
}

// Bob's connection drops while his turn is timed; once he is back, his device says "ready" again
// (as a device does whose Ready may have been lost). The master heeds one Ready per turn: the
// clock goes on with the time it had when the connection dropped, runs out once, and counts one
// miss.
class OnlineTurnClockRejoinTest : public OnlineMatchFixture {
 protected:
  OnlineTurnClockRejoinTest() { playerTtlMs = 20000; }
};

TEST_F(OnlineTurnClockRejoinTest, AReadySaidAgainAfterARejoinNeitherRestartsNorDoublesTheClock) {
  StartPlaying();
  TurnClock& clock = game->world().Get<TurnClock>();
  PlayTheMastersTurn(*game, Match(), bob);
  ASSERT_TRUE(bob.client.RaiseEvent(OnlineGameManager::CONTINEU_NEXT_PLAYER_EVENT_CODE, Value(ValueArray{Value(1)})));
  ASSERT_TRUE(game->RunUntil([&] { return Match().currentPlayer == PlayerState::Player2; }, {&bob}));
  ASSERT_TRUE(bob.client.RaiseEvent(OnlineGameManager::TURN_CLOCK_EVENT_CODE,
                                    ClockMessage(Kind::Ready, PlayerState::Player2, 20000, 0)));
  ASSERT_TRUE(game->RunUntil([&] { return clock.IsRunning(); }, {&bob}));
  game->RunFor(8, {&bob});

  BobDrops();
  Settle(0.1);
  const double leftAtDrop = clock.SecondsLeft();
  game->RunFor(TurnClock::TURN_SECONDS, {&bob});
  EXPECT_TRUE(clock.IsHeld());
  EXPECT_TRUE(clock.IsRunning()) << "a dropped connection misses no turn";
  EXPECT_DOUBLE_EQ(clock.SecondsLeft(), leftAtDrop);
  BobComesBack();
  ASSERT_TRUE(bob.client.RaiseEvent(OnlineGameManager::TURN_CLOCK_EVENT_CODE,
                                    ClockMessage(Kind::Ready, PlayerState::Player2, 20000, 0)));
  ASSERT_TRUE(bob.client.RaiseEvent(OnlineGameManager::TURN_CLOCK_EVENT_CODE,
                                    ClockMessage(Kind::Ready, PlayerState::Player2, 20000, 0)));
  Settle(0.3);
  EXPECT_FALSE(clock.IsHeld());
  EXPECT_LT(clock.SecondsLeft(), leftAtDrop) << "the clock was not set back";
  EXPECT_GT(clock.SecondsLeft(), leftAtDrop - 1.0) << "the held time was kept";
  // Bob's device hears the time it had, not a fresh turn's.
  ASSERT_TRUE(game->RunUntil([&] { return CountOf(bob, Kind::Running) > 0; }, {&bob}));
  for (const ValueArray& heard : ClockMessages(bob)) {
    if (heard[0].AsInt() == static_cast<int>(Kind::Running)) {
      EXPECT_LE(heard[2].AsInt(), leftAtDrop * 1000 + 1);
    }
  }

  // The rest of the time runs out once: one miss, one RanOut; a Ready after it starts nothing.
  ASSERT_TRUE(game->RunUntil([&] { return !clock.IsRunning(); }, {&bob}));
  EXPECT_EQ(clock.MissesInARow(PlayerState::Player2), 1);
  ASSERT_TRUE(bob.client.RaiseEvent(OnlineGameManager::TURN_CLOCK_EVENT_CODE,
                                    ClockMessage(Kind::Ready, PlayerState::Player2, 20000, 0)));
  Settle(1.5);
  EXPECT_FALSE(clock.IsRunning());
  EXPECT_EQ(CountOf(bob, Kind::RanOut), 1);
  EXPECT_EQ(clock.MissesInARow(PlayerState::Player2), 1);
}

}  // namespace
}  // namespace bq::test

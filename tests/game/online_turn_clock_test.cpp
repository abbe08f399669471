// The master client's turn clock against a real binquake-roomd: the game's match scene in this
// process is the room's master client, a bare room client plays the other device (Bob). Bob's
// device says his piece is in his hands; the master times the turn, tells Bob the time left, and
// 20 s of game time later tells him that he missed it. What only the master may say (the time
// left, a turn run out) is ignored when Bob says it, and a second "ready" in the same turn wins
// him no time.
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

}  // namespace
}  // namespace bq::test

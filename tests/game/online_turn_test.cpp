// The online turn message against a real binquake-roomd: the game's match scene in this process
// is the room's master client, a bare room client plays the other device. The tap-if-ready
// button sends one message per hand-over however often it is tapped; a turn message whose payload
// is not [int32] or whose code is not 2 changes nothing; a good one switches the player.
#include <gtest/gtest.h>

#include <cmath>

#include "e2e/support/OnlineWorld.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiSystem.h"
#include "online/NetworkView.h"
#include "online/OnlineGameManager.h"
#include "online/OnlineUIManager.h"

namespace bq::test {
namespace {

using OnlineTurnTest = OnlineMatchFixture;

TEST_F(OnlineTurnTest, ADoubleTapSendsOneTurnMessage) {
  EXPECT_TRUE(TapButton().gameObject().activeInHierarchy());
  EXPECT_TRUE(TapButton().enabled());
  // Twice in one frame, once more in the next, and the operation itself on top.
  EXPECT_TRUE(Tap());
  EXPECT_TRUE(Tap());
  game->Frame({&bob});
  Tap();
  Match().ContineuNextPlayer();
  Settle();
  ASSERT_EQ(bob.EventCount(OnlineGameManager::CONTINEU_NEXT_PLAYER_EVENT_CODE), 1);
  // (The first piece's turn clock follows the turn message: the only other event Bob hears.)
  for (const roomservice::EventData& event : bob.events) {
    if (event.code == OnlineGameManager::CONTINEU_NEXT_PLAYER_EVENT_CODE) continue;
    EXPECT_EQ(event.code, OnlineGameManager::TURN_CLOCK_EVENT_CODE);
  }
  const roomservice::EventData& turn = bob.events.front();
  ASSERT_EQ(turn.code, OnlineGameManager::CONTINEU_NEXT_PLAYER_EVENT_CODE);
  ASSERT_TRUE(turn.content.IsArray());
  EXPECT_EQ(turn.content.AsArray(), (roomservice::ValueArray{roomservice::Value(1), roomservice::Value(0)}))
      << "the sender's current player, and no turn begun before it";
  // The message came back through the service: the first turn of the game has begun here.
  EXPECT_EQ(Match().gameState, GameState::Playing);
  EXPECT_FALSE(TapButton().gameObject().activeInHierarchy());
  EXPECT_EQ(Match().itemsInScene.size(), 1u) << "the beginner's device makes the first piece";
}

TEST_F(OnlineTurnTest, MalformedOrForeignTurnMessagesAreIgnored) {
  StartPlaying();
  ASSERT_EQ(Match().currentPlayer, PlayerState::Player1);
  using roomservice::Value;
  using roomservice::ValueArray;
  struct Case {
    const char* name;
    std::uint8_t code;
    Value content;
  };
  const Case cases[] = {
      {"not an array", 2, Value(1)},
      {"an empty array", 2, Value(ValueArray{})},
      {"a text element", 2, Value(ValueArray{Value("1")})},
      {"a float element", 2, Value(ValueArray{Value(1.0)})},
      {"a boolean element", 2, Value(ValueArray{Value(true)})},
      {"beyond 32 bits", 2, Value(ValueArray{Value(std::int64_t{1} << 40)})},
      {"nil", 2, Value()},
      {"the reserved code", 1, Value(ValueArray{Value(1)})},
      {"another code", 7, Value(ValueArray{Value(1)})},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    ASSERT_TRUE(bob.client.RaiseEvent(testCase.code, testCase.content));
    Settle(0.2);
    EXPECT_EQ(Match().currentPlayer, PlayerState::Player1);
    EXPECT_EQ(Match().itemsInScene.size(), 1u);
  }
  EXPECT_EQ(log.Count("turn message with a malformed payload"), 7);

  // A good message from the other device switches the player (1 has just placed: 2 moves).
  ASSERT_TRUE(bob.client.RaiseEvent(2, Value(ValueArray{Value(1)})));
  ASSERT_TRUE(game->RunUntil([&] { return Match().currentPlayer == PlayerState::Player2; }, {&bob}));
  EXPECT_TRUE(log.Has("RE_ContineuNextPlayerOnClick is called. Current Player is: Player2"));
  Settle();
  EXPECT_EQ(Match().itemsInScene.size(), 1u) << "not this device's turn: no piece here";
  // And back: 2 has placed, this device moves and makes the piece 200 ms later.
  ASSERT_TRUE(bob.client.RaiseEvent(2, Value(ValueArray{Value(2)})));
  ASSERT_TRUE(game->RunUntil([&] { return Match().itemsInScene.size() == 2; }, {&bob}));
  EXPECT_EQ(Match().currentPlayer, PlayerState::Player1);
}

TEST_F(OnlineTurnTest, TheOtherDevicesPieceArrivesAsAKinematicCopyThatFollowsIt) {
  StartPlaying();
  int viewId = bob.client.Instantiate("can", {0.5f, 2.0f, 0}, 0);
  ASSERT_NE(viewId, 0);
  bob.client.SetObjectPose(viewId, {{0.5f, 2.0f, 0}, 0});
  GameObject* copy = nullptr;
  ASSERT_TRUE(game->RunUntil(
      [&] {
        NetworkView* view = game->session().FindView(viewId);
        copy = view ? &view->gameObject() : nullptr;
        return copy != nullptr;
      },
      {&bob}));
  EXPECT_FALSE(copy->GetComponent<NetworkView>()->isMine);
  // The owner moves it; the copy follows and does not fall on its own.
  for (int step = 0; step < 30; ++step) {
    bob.client.SetObjectPose(viewId, {{0.5f, 2.0f - step * 0.02f, 0}, static_cast<float>(step)});
    game->Frame({&bob});
  }
  // Poses travel at the service's pace in wall time, however slowly this machine runs frames.
  const float targetY = 2.0f - 29 * 0.02f;
  game->RunUntil(
      [&] {
        Vec3 now = copy->transform().position();
        return std::abs(now.y - targetY) < 0.02f && std::abs(copy->transform().rotation() - 29.0f) < 0.5f;
      },
      {&bob});
  Settle(0.3);
  Vec3 position = copy->transform().position();
  EXPECT_NEAR(position.x, 0.5f, 0.05f);
  EXPECT_NEAR(position.y, targetY, 0.05f);
  EXPECT_NEAR(copy->transform().rotation(), 29.0f, 1.0f);
  // Gone on the owner's device, gone here.
  ASSERT_TRUE(bob.client.Destroy(viewId));
  ASSERT_TRUE(game->RunUntil([&] { return game->session().FindView(viewId) == nullptr; }, {&bob}));
}

}  // namespace
}  // namespace bq::test

// The end of an online game against a real binquake-roomd (this process is the master client, a
// bare room client the other device): the other device's piece ends the game through its remote
// call, which counts once however often it comes and gives the point to the player the other
// device saw losing; calls from a player who does not own the piece, or for a method the piece
// does not accept, are dropped; the rematch button acts once per game, so each device flips the
// first turn exactly once and the other player begins.
#include <gtest/gtest.h>

#include "e2e/support/OnlineWorld.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "online/NetworkView.h"
#include "online/OnlineGameManager.h"
#include "online/OnlineProduct.h"
#include "online/OnlineUIManager.h"

namespace bq::test {
namespace {

using roomservice::Value;
using roomservice::ValueArray;

class OnlineEndTest : public OnlineMatchFixture {
 protected:
  // Bob's networked piece, copied onto this device.
  int BobsPiece() {
    int viewId = bob.client.Instantiate("can", {0.6f, 1.5f, 0}, 0);
    EXPECT_NE(viewId, 0);
    EXPECT_TRUE(game->RunUntil([&] { return game->session().FindView(viewId) != nullptr; }, {&bob}));
    return viewId;
  }
  // This device's newest piece, as Bob knows it.
  int OwnPieceView() {
    GameObject* piece = Match().itemsInScene.back().item.Get();
    return piece ? piece->GetComponent<NetworkView>()->viewId : 0;
  }
};

TEST_F(OnlineEndTest, TheOwnersLossReportCountsOnceWithTheLoserItNames) {
  StartPlaying();
  ASSERT_EQ(Match().currentPlayer, PlayerState::Player1);
  int piece = BobsPiece();

  // Calls that are not the owner's, or not accepted by the piece, change nothing.
  ASSERT_TRUE(bob.client.RemoteCall(OwnPieceView(), OnlineProduct::ONLINE_TRIGGER_ENTER,
                                    roomservice::EventReceivers::Others, {Value(1)}));
  ASSERT_TRUE(bob.client.RemoteCall(piece, "OnTriggerEnter2D"));
  ASSERT_TRUE(bob.client.RemoteCall(piece, "LostGame"));
  Settle(0.3);
  EXPECT_EQ(Match().gameState, GameState::Playing);
  EXPECT_EQ(Match().player1Score + Match().player2Score, 0);
  EXPECT_TRUE(log.Has("who does not own it: dropped"));
  EXPECT_TRUE(log.Has("does not accept the remote call 'OnTriggerEnter2D'"));

  // Bob's device saw player 2 (Bob) lose while this device still had player 1 to move: the
  // point goes to player 1 all the same, once, however many reports follow.
  for (int report = 0; report < 3; ++report) {
    ASSERT_TRUE(bob.client.RemoteCall(piece, OnlineProduct::ONLINE_TRIGGER_ENTER, roomservice::EventReceivers::Others,
                                      {Value(2)}));
  }
  ASSERT_TRUE(game->RunUntil([&] { return Match().gameState == GameState::GameOver; }, {&bob}));
  Settle(0.3);
  EXPECT_EQ(Match().player1Score, 1);
  EXPECT_EQ(Match().player2Score, 0);
  EXPECT_EQ(Match().currentPlayer, PlayerState::Idle);
  EXPECT_TRUE(Screens().gameoverScreen->activeSelf());
  EXPECT_EQ(Screens().winnerInfo->text(), "You won!\nMaster: 1\nvs\nBob: 0");
  EXPECT_EQ(Screens().tmpRevenge->text(), "Beat them again");

  // A late report of the same loss (the top-zone check, the other copy) is no new loss.
  Match().EndGameByPiece(PlayerState::Player1);
  EXPECT_EQ(Match().player1Score + Match().player2Score, 1);
  // The loss was published: this device is not ready for the next game.
  EXPECT_EQ(game->client().LocalPlayer().customProperties[OnlineGameManager::PLAYER_READY_CUSTOM_PROPERTY_KEY],
            Value(false));
}

// The remote calls the other device receives.
class RemoteCallRecorder : public roomservice::RoomClientListener {
 public:
  void OnRemoteCall(const roomservice::RemoteCallInfo& call) override { calls.push_back(call); }
  std::vector<roomservice::RemoteCallInfo> calls;
};

TEST_F(OnlineEndTest, OwnPieceFlungOffTheScreenLosesForThisDeviceAndTellsTheOther) {
  RemoteCallRecorder bobsCalls;
  bob.client.AddListener(&bobsCalls);
  StartPlaying();
  ASSERT_EQ(Match().currentPlayer, PlayerState::Player1);
  ASSERT_TRUE(game->RunUntil([&] { return Match().IsTochControlActive(); }, {&bob}));
  World& world = game->world();
  Camera& camera = *Camera::Main(world);
  Input& input = world.Get<Input>();
  auto screen = [&](Vec2 at) { return camera.WorldToScreenPoint({at.x, at.y, 0}).xy(); };
  // The quick sideways fling: from the spawn point to (2.6, 3.6) in 0.12 s, above every loss zone.
  const Vec2 from{0, 2.9f};
  const Vec2 to{2.6f, 3.6f};
  input.InjectTouch(0, TouchPhase::Began, screen(from));
  game->Frame({&bob});
  constexpr int FLING_FRAMES = 7;
  for (int frame = 1; frame <= FLING_FRAMES; ++frame) {
    Vec2 at = from + (to - from) * (static_cast<float>(frame) / FLING_FRAMES);
    input.InjectTouch(0, frame == FLING_FRAMES ? TouchPhase::Ended : TouchPhase::Moved, screen(at));
    game->Frame({&bob});
  }
  ASSERT_TRUE(game->RunUntil([&] { return Match().gameState == GameState::GameOver; }, {&bob}))
      << "the flung piece left the game waiting";
  Settle(0.3);
  EXPECT_EQ(Match().player2Score, 1) << "this device's player was on turn and loses";
  EXPECT_EQ(Match().player1Score, 0);
  EXPECT_EQ(Screens().winnerInfo->text().rfind("You lost!\n", 0), 0u);
  // The other device is told, with the loser.
  std::vector<ValueArray> reports;
  for (const auto& call : bobsCalls.calls) {
    if (call.method == OnlineProduct::ONLINE_TRIGGER_ENTER) reports.push_back(call.arguments);
  }
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], ValueArray{Value(1)});
  bob.client.RemoveListener(&bobsCalls);
}

TEST_F(OnlineEndTest, TheRematchButtonActsOncePerGameAndTheOtherPlayerBegins) {
  StartPlaying();
  int piece = BobsPiece();
  ASSERT_TRUE(bob.client.RemoteCall(piece, OnlineProduct::ONLINE_TRIGGER_ENTER, roomservice::EventReceivers::Others,
                                    {Value(1)}));
  ASSERT_TRUE(game->RunUntil([&] { return Match().gameState == GameState::GameOver; }, {&bob}));
  Settle(0.1);
  EXPECT_EQ(Match().player2Score, 1);
  EXPECT_EQ(Screens().winnerInfo->text().rfind("You lost!\n", 0), 0u);
  ASSERT_EQ(Match().itemsInScene.size(), 1u);
  Ref<GameObject> ownPiece = Match().itemsInScene[0].item;
  ASSERT_TRUE(ownPiece);
  bob.client.SetLocalPlayerProperties({{OnlineGameManager::PLAYER_READY_CUSTOM_PROPERTY_KEY, false}});
  Settle(0.3);

  // Three presses and a direct call: one flip, one clearing of the bin.
  ASSERT_TRUE(Press("RestartGameOnlineMode"));
  EXPECT_FALSE(Screens().btnRevenge->interactable());
  EXPECT_FALSE(Press("RestartGameOnlineMode"));
  Match().RestartGameOnlineMode();
  Settle(0.3);
  EXPECT_FALSE(game->session().firstTurnByMasterPlayer);
  EXPECT_TRUE(Match().itemsInScene.empty());
  EXPECT_FALSE(ownPiece) << "this device's piece went with the clearing";
  EXPECT_TRUE(Screens().gameoverScreen->activeSelf()) << "the other player has not asked yet";
  EXPECT_EQ(game->client().LocalPlayer().customProperties[OnlineGameManager::PLAYER_READY_CUSTOM_PROPERTY_KEY],
            Value(true));
  // Bob's device saw the explosion of the cleared piece.
  bool sawExplosion = false;
  for (const auto& object : bob.objects) sawExplosion |= object.templateName == "ItemExplodeAnim";
  EXPECT_TRUE(sawExplosion);

  // Bob asks too: the next game begins with him.
  bob.client.SetLocalPlayerProperties({{OnlineGameManager::PLAYER_READY_CUSTOM_PROPERTY_KEY, true}});
  ASSERT_TRUE(game->RunUntil([&] { return !Screens().gameoverScreen->activeSelf(); }, {&bob}));
  EXPECT_EQ(Match().currentPlayer, PlayerState::Player2);
  EXPECT_TRUE(Match().isFirstTurn);
  EXPECT_TRUE(TapButton().gameObject().activeInHierarchy());
  EXPECT_FALSE(TapButton().enabled()) << "Bob begins: this device names him and cannot tap";
  EXPECT_EQ(Screens().scorePlayer2->text(), "1");
}

}  // namespace
}  // namespace bq::test

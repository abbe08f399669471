// Dropped connections in the online match against a real binquake-roomd (this process is the
// room's master client, a bare room client the other device, in a room that keeps a dropped
// player's seat). As the device that stayed: the other player's drop shows a notice and holds the
// hand-over, the match state goes to the returning device when it asks, a player gone for good
// loses by forfeit, and the lobby button then leaves at once. As the device that comes back: it
// shows that it reconnects, asks for the match state, keeps its role though the room handed the
// master role on, and takes the other device's match state over, whatever it missed meanwhile.
// The leave button gives the seat up for good.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "e2e/support/OnlineWorld.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiImage.h"
#include "online/LobbyUIManager.h"
#include "online/OnlineGameManager.h"
#include "online/OnlineUIManager.h"

namespace bq::test {
namespace {

using roomservice::Value;
using roomservice::ValueArray;
using Phase = OnlineGameManager::MatchPhase;

class OnlineRejoinTest : public OnlineMatchFixture {
 protected:
  OnlineRejoinTest() { playerTtlMs = 1500; }

  std::string Label(const Ref<Text>& text) { return text ? text->text() : std::string(); }
  bool NoticeShown() { return Screens().connectionNotice && Screens().connectionNotice->activeInHierarchy(); }

  // This device loses the first game to a piece of Bob's that spills, and asks for the rematch
  // (Bob has not yet).
  void LoseAndAskForTheRematch() {
    int piece = bob.client.Instantiate("can", {0.6f, 1.5f, 0}, 0);
    ASSERT_TRUE(game->RunUntil([&] { return game->session().FindView(piece) != nullptr; }, {&bob}));
    ASSERT_TRUE(bob.client.RemoteCall(piece, "OnlineTriggerEnter", roomservice::EventReceivers::Others, {Value(1)}));
    ASSERT_TRUE(game->RunUntil([&] { return Match().gameState == GameState::GameOver; }, {&bob}));
    bob.client.SetLocalPlayerProperties({{OnlineGameManager::PLAYER_READY_CUSTOM_PROPERTY_KEY, false}});
    ASSERT_TRUE(Press("RestartGameOnlineMode"));
    Settle();
  }
  // The match state message as the device that stayed sends it.
  // `turnsBegun` left out: a sender that does not tell where the order of pieces stands.
  void SendState(Phase phase, PlayerState current, int score1, int score2, PlayerState lastLoser,
                 std::optional<int> turnsBegun = std::nullopt) {
    ValueArray payload{Value(static_cast<std::int32_t>(phase)), Value(static_cast<std::int32_t>(current)),
                       Value(score1), Value(score2), Value(static_cast<std::int32_t>(lastLoser))};
    if (turnsBegun) payload.push_back(Value(*turnsBegun));
    ASSERT_TRUE(bob.client.RaiseEvent(OnlineGameManager::MATCH_STATE_EVENT_CODE, Value(payload)));
    Settle();
  }
};

// Bob comes back: the room keeps his seat long enough for any machine's rejoin, however long a
// loaded machine takes for the steps of his drop and return.
class OnlineOpponentBackTest : public OnlineRejoinTest {
 protected:
  OnlineOpponentBackTest() { playerTtlMs = 20000; }
};

TEST_F(OnlineOpponentBackTest, TheOtherPlayersDropHoldsTheHandOverUntilTheyAreBack) {
  ASSERT_TRUE(TapButton().enabled()) << "this device begins";
  BobDrops();
  EXPECT_TRUE(NoticeShown());
  EXPECT_EQ(Label(Screens().tmpConnectionNotice), "Bob lost the connection.\nWaiting for them to come back…");
  EXPECT_TRUE(TapButton().gameObject().activeInHierarchy());
  EXPECT_FALSE(TapButton().enabled()) << "a first turn message would not reach Bob";
  EXPECT_EQ(Label(Screens().tmpTapIfReady), "Master, your turn!\nTap when you are ready") << "still this player's turn";
  EXPECT_FALSE(Tap());
  EXPECT_EQ(Match().gameState, GameState::Prepare);

  BobComesBack();
  EXPECT_FALSE(NoticeShown());
  EXPECT_TRUE(TapButton().enabled());
  // Bob asks for the match as it stands here and gets it: its first turn, Player1 to begin, no
  // scores.
  Settle();
  EXPECT_EQ(bob.EventCount(OnlineGameManager::MATCH_STATE_EVENT_CODE), 0) << "sent when asked for";
  ASSERT_TRUE(bob.client.RaiseEvent(OnlineGameManager::MATCH_STATE_REQUEST_EVENT_CODE, Value()));
  ASSERT_TRUE(game->RunUntil([&] { return bob.EventCount(OnlineGameManager::MATCH_STATE_EVENT_CODE) == 1; }, {&bob}));
  for (const auto& event : bob.events) {
    if (event.code != OnlineGameManager::MATCH_STATE_EVENT_CODE) continue;
    EXPECT_EQ(event.content.AsArray(), (ValueArray{Value(0), Value(1), Value(0), Value(0), Value(0), Value(0)}));
  }
  StartPlaying();
}

struct GoneCase {
  const char* name;
  bool dropsFirst;  // the connection drops and the seat runs out; else the player leaves
  const char* firstLine;
};

class OnlineForfeitTest : public OnlineRejoinTest, public ::testing::WithParamInterface<GoneCase> {};

TEST_P(OnlineForfeitTest, APlayerGoneForGoodLosesTheGameInProgressByForfeit) {
  const GoneCase& testCase = GetParam();
  StartPlaying();
  EXPECT_EQ(Label(Screens().playerInRoomGameOverScreen), "in Room:\nMaster\nBob");
  if (testCase.dropsFirst) {
    BobDrops();
  } else {
    ASSERT_TRUE(bob.client.LeaveRoom(false));
  }
  ASSERT_TRUE(game->RunUntil([&] { return Match().hasOpponentLeft; }, {&bob}));
  Settle();
  EXPECT_FALSE(NoticeShown());
  EXPECT_EQ(Match().gameState, GameState::GameOver);
  EXPECT_EQ(Match().player1Score, 1);
  EXPECT_EQ(Match().player2Score, 0);
  EXPECT_EQ(Label(Screens().winnerInfo),
            std::string(testCase.firstLine) + "\nYou win by forfeit!\nMaster: 1\nvs\nBob: 0");
  EXPECT_FALSE(Screens().btnRevenge->gameObject().activeSelf()) << "nobody to play a rematch with";
  EXPECT_TRUE(Screens().gameoverScreen->activeSelf());
  EXPECT_EQ(Label(Screens().playerInRoomGameOverScreen), "in Room:\nMaster\n") << "Bob is no longer in the room";
  EXPECT_TRUE(Screens().player1Ready->gameObject().activeSelf());
  EXPECT_FALSE(Screens().player2Ready->gameObject().activeSelf()) << "a readiness mark for nobody";
  EXPECT_EQ(game->world().ActiveSceneIndex(), 2) << "the player sees why before leaving";
  // One press of the lobby button leaves the room for good and loads the lobby.
  ASSERT_TRUE(Press("GotoLobby"));
  ASSERT_TRUE(game->RunUntil([&] { return game->world().ActiveSceneIndex() == 1; }, {&bob}));
}

INSTANTIATE_TEST_SUITE_P(Gone, OnlineForfeitTest,
                         ::testing::Values(GoneCase{"Left", false, "Bob left the match."},
                                           GoneCase{"DidNotComeBack", true, "Bob did not come back."}),
                         [](const ::testing::TestParamInfo<GoneCase>& info) { return std::string(info.param.name); });

// Both asked for the rematch and its first turn is on offer when the other player leaves: that
// game is lost by forfeit like any game in progress, and the turn offer goes with it.
TEST_F(OnlineRejoinTest, APlayerWhoLeavesBeforeTheRematchsFirstMoveLosesItByForfeit) {
  StartPlaying();
  ASSERT_NO_FATAL_FAILURE(LoseAndAskForTheRematch());
  bob.client.SetLocalPlayerProperties({{OnlineGameManager::PLAYER_READY_CUSTOM_PROPERTY_KEY, true}});
  ASSERT_TRUE(game->RunUntil([&] { return !Screens().gameoverScreen->activeSelf(); }, {&bob}));
  ASSERT_TRUE(Match().isFirstTurn);
  ASSERT_TRUE(TapButton().gameObject().activeInHierarchy()) << "the rematch's first turn is on offer";

  ASSERT_TRUE(bob.client.LeaveRoom(false));
  ASSERT_TRUE(game->RunUntil([&] { return Match().hasOpponentLeft; }, {&bob}));
  Settle();
  EXPECT_EQ(Match().gameState, GameState::GameOver);
  EXPECT_EQ(Match().player1Score, 1) << "the rematch goes to the player who stayed";
  EXPECT_EQ(Match().player2Score, 1);
  EXPECT_TRUE(Screens().gameoverScreen->activeSelf());
  EXPECT_FALSE(TapButton().gameObject().activeInHierarchy()) << "a turn offered to nobody";
  EXPECT_EQ(Label(Screens().winnerInfo), "Bob left the match.\nYou win by forfeit!\nMaster: 1\nvs\nBob: 1");
  EXPECT_FALSE(Screens().btnRevenge->gameObject().activeSelf());
}

// Only this device asked for the rematch when the other player leaves: no next game has begun, so
// nobody wins one by forfeit; the game-over screen keeps the result of the game that was played.
TEST_F(OnlineRejoinTest, APlayerWhoLeavesBeforeAskingForTheRematchGivesNoPointAway) {
  StartPlaying();
  ASSERT_NO_FATAL_FAILURE(LoseAndAskForTheRematch());
  ASSERT_TRUE(Screens().gameoverScreen->activeSelf());

  ASSERT_TRUE(bob.client.LeaveRoom(false));
  ASSERT_TRUE(game->RunUntil([&] { return Match().hasOpponentLeft; }, {&bob}));
  Settle();
  EXPECT_EQ(Match().gameState, GameState::GameOver);
  EXPECT_EQ(Match().player1Score, 0) << "a rematch that never began was won";
  EXPECT_EQ(Match().player2Score, 1);
  EXPECT_TRUE(Screens().gameoverScreen->activeSelf());
  EXPECT_EQ(Label(Screens().winnerInfo).rfind("Bob left the match.\n", 0), 0u) << Label(Screens().winnerInfo);
  EXPECT_EQ(Label(Screens().winnerInfo).find("forfeit"), std::string::npos) << Label(Screens().winnerInfo);
  EXPECT_EQ(Label(Screens().playerInRoomGameOverScreen), "in Room:\nMaster\n");
  EXPECT_FALSE(Screens().player2Ready->gameObject().activeSelf());
}

TEST_F(OnlineRejoinTest, TheLeaveButtonGivesTheSeatUpAndGoesToTheLobby) {
  StartPlaying();
  ASSERT_TRUE(Press("LeaveMatch"));
  ASSERT_TRUE(game->RunUntil([&] { return game->world().ActiveSceneIndex() == 1; }, {&bob}));
  ASSERT_TRUE(game->RunUntil([&] { return bob.client.CurrentRoom()->PlayerCount() == 1; }, {&bob}))
      << "gone for good, not kept as a dropped player";
  EXPECT_TRUE(log.Has("OnLeftRoom: the room was left"));
}

// The room keeps the frozen device's seat long enough for any machine's rejoin.
class OnlineFrozenDeviceTest : public OnlineRejoinTest {
 protected:
  OnlineFrozenDeviceTest() { playerTtlMs = 20000; }
};

TEST_F(OnlineFrozenDeviceTest, ThisDeviceFrozenRejoinsAsksForTheMatchAndKeepsItsRole) {
  StartPlaying();
  // This device stops for longer than the service waits for it (a second) and than its own
  // connection waits (two); meanwhile the room hands the master role to Bob.
  const auto frozenAt = std::chrono::steady_clock::now();
  const auto ownWaitOver = frozenAt + std::chrono::milliseconds(2300);
  while (std::chrono::steady_clock::now() < ownWaitOver || !bob.client.IsMasterClient()) {
    ASSERT_LT(std::chrono::steady_clock::now() - frozenAt, std::chrono::seconds(15)) << "the room kept its master";
    bob.client.Service();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  bob.events.clear();
  // The service holds its answers while this device notices the drop, so that the reconnecting
  // screen stays up to be looked at however fast the rejoin would be.
  ASSERT_TRUE(roomd.Pause());
  ASSERT_TRUE(game->RunUntil([&] { return Match().isReconnecting; }, {}));
  game->RunFor(0.1);
  EXPECT_TRUE(Match().isReconnecting);
  EXPECT_TRUE(NoticeShown());
  EXPECT_EQ(Label(Screens().tmpConnectionNotice), "Connection lost.\nReconnecting to the match…");
  EXPECT_FALSE(Match().IsTochControlActive());
  roomd.Resume();
  ASSERT_TRUE(game->RunUntil([&] { return !Match().isReconnecting && game->client().InRoom(); }, {&bob}));
  EXPECT_FALSE(NoticeShown());
  EXPECT_TRUE(Match().IsTochControlActive()) << "the piece still in the air is this player's again";
  ASSERT_TRUE(
      game->RunUntil([&] { return bob.EventCount(OnlineGameManager::MATCH_STATE_REQUEST_EVENT_CODE) == 1; }, {&bob}));
  // Roles stay with the players: Bob's readiness is still the other player's.
  EXPECT_FALSE(game->client().IsMasterClient());
  EXPECT_TRUE(Match().isMaster);
  EXPECT_EQ(Match().myPlayerState, PlayerState::Player1);
  bob.client.SetLocalPlayerProperties({{OnlineGameManager::PLAYER_READY_CUSTOM_PROPERTY_KEY, false}});
  ASSERT_TRUE(game->RunUntil([&] { return !Match().isOtherPlayerReadyToPlay; }, {&bob}));
  EXPECT_TRUE(Match().isMasterPlayerReadyToPlay);
}

TEST_F(OnlineRejoinTest, WithTheServiceGoneTheSeatTimeRunsOutAndTheLobbySaysWhy) {
  StartPlaying();
  roomd.Kill();
  ASSERT_TRUE(game->RunUntil([&] { return Match().isReconnecting; }, {}, 5));
  // Attempts that find no service are tried again until the room's seat time is over.
  ASSERT_TRUE(game->RunUntil([&] { return game->world().ActiveSceneIndex() == 1; }, {}, 8));
  EXPECT_TRUE(log.Has("online: the room's time for a rejoin is over"));
  game->RunFor(0.1);
  LobbyUIManager* lobby = game->world().TryGet<LobbyUIManager>();
  ASSERT_NE(lobby, nullptr);
  EXPECT_EQ(Label(lobby->joinFailed), "The connection was lost for too long. The match is over.");
}

TEST_F(OnlineOpponentBackTest, ARematchAskedForWhileAwayStartsTheNextGameWhenThePlayerIsBack) {
  StartPlaying();
  ASSERT_NO_FATAL_FAILURE(LoseAndAskForTheRematch());
  BobDrops();
  // Bob asks for the rematch while his connection is down: it goes with his rejoin, as his record.
  bob.client.SetLocalPlayerProperties({{OnlineGameManager::PLAYER_READY_CUSTOM_PROPERTY_KEY, true}});
  BobComesBack();
  ASSERT_TRUE(game->RunUntil([&] { return !Screens().gameoverScreen->activeSelf(); }, {&bob}));
  EXPECT_TRUE(Match().isFirstTurn);
  EXPECT_EQ(Match().currentPlayer, PlayerState::Player2) << "the other player begins the rematch";
  EXPECT_EQ(Match().player2Score, 1);
}

// Bob drops during the rematch's first turn and asks for the match when he is back: the answer
// describes the rematch waiting for his first move, not the game that ended before it.
TEST_F(OnlineOpponentBackTest, TheMatchStateDuringTheRematchsFirstTurnDescribesTheRunningGame) {
  StartPlaying();
  ASSERT_NO_FATAL_FAILURE(LoseAndAskForTheRematch());
  bob.client.SetLocalPlayerProperties({{OnlineGameManager::PLAYER_READY_CUSTOM_PROPERTY_KEY, true}});
  ASSERT_TRUE(game->RunUntil([&] { return !Screens().gameoverScreen->activeSelf(); }, {&bob}));
  ASSERT_TRUE(Match().isFirstTurn);
  BobDrops();
  BobComesBack();
  ASSERT_TRUE(bob.client.RaiseEvent(OnlineGameManager::MATCH_STATE_REQUEST_EVENT_CODE, Value(ValueArray{})));
  ASSERT_TRUE(game->RunUntil([&] { return bob.EventCount(OnlineGameManager::MATCH_STATE_EVENT_CODE) == 1; }, {&bob}));
  const auto answer = std::find_if(bob.events.begin(), bob.events.end(), [](const roomservice::EventData& event) {
    return event.code == OnlineGameManager::MATCH_STATE_EVENT_CODE;
  });
  const ValueArray& state = answer->content.AsArray();
  ASSERT_GE(state.size(), 5u);
  EXPECT_EQ(state[0].AsInt(), static_cast<std::int64_t>(Phase::FirstTurn)) << "the match state says the game is over";
  EXPECT_EQ(state[1].AsInt(), static_cast<std::int64_t>(PlayerState::Player2)) << "Bob begins the rematch";
  EXPECT_EQ(state[2].AsInt(), 0);
  EXPECT_EQ(state[3].AsInt(), 1);
  EXPECT_FALSE(Screens().gameoverScreen->activeSelf());
  EXPECT_TRUE(TapButton().gameObject().activeInHierarchy()) << "the rematch's first turn is still on offer";
}

// This device was away while the rematch began: the match state puts it in the rematch's first
// turn, off the game-over screen, with the other player to begin.
TEST_F(OnlineRejoinTest, AMatchStateOfTheRematchsFirstTurnTakesThisDeviceOffTheGameOver) {
  StartPlaying();
  ASSERT_NO_FATAL_FAILURE(LoseAndAskForTheRematch());
  ASSERT_EQ(Match().CurrentPhase(), Phase::GameOver);
  SendState(Phase::FirstTurn, PlayerState::Player2, 0, 1, PlayerState::Player1);
  EXPECT_EQ(Match().CurrentPhase(), Phase::FirstTurn);
  EXPECT_EQ(Match().gameState, GameState::Prepare);
  EXPECT_EQ(Match().currentPlayer, PlayerState::Player2);
  EXPECT_FALSE(Screens().gameoverScreen->activeSelf());
  EXPECT_TRUE(TapButton().gameObject().activeInHierarchy());
}

// This device comes back: the other device's match state decides, whatever was missed meanwhile.
struct StateCase {
  const char* name;
  bool playingHere;  // this device has begun the game (its own piece is in play)
  Phase phase;
  PlayerState current;
  int score1, score2;
  PlayerState lastLoser;
  GameState wantState;
  PlayerState wantCurrent;
  bool wantHandOver;
  bool wantTap;  // the tap-if-ready button shown and usable
  std::size_t wantPieces;
  int wantScore1, wantScore2;
};

class OnlineReturnTest : public OnlineRejoinTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(OnlineReturnTest, TheReturningDeviceTakesTheMatchAsTheOtherDeviceSendsIt) {
  const StateCase& testCase = GetParam();
  if (testCase.playingHere) StartPlaying();
  SendState(testCase.phase, testCase.current, testCase.score1, testCase.score2, testCase.lastLoser);
  EXPECT_EQ(Match().gameState, testCase.wantState);
  EXPECT_EQ(Match().currentPlayer, testCase.wantCurrent);
  EXPECT_EQ(Match().isHandOverPending, testCase.wantHandOver);
  EXPECT_EQ(TapButton().gameObject().activeInHierarchy() && TapButton().enabled(), testCase.wantTap);
  EXPECT_EQ(Match().itemsInScene.size(), testCase.wantPieces);
  EXPECT_EQ(Match().player1Score, testCase.wantScore1);
  EXPECT_EQ(Match().player2Score, testCase.wantScore2);
  EXPECT_EQ(Label(Screens().scorePlayer1), std::to_string(testCase.wantScore1));
  EXPECT_EQ(Label(Screens().scorePlayer2), std::to_string(testCase.wantScore2));
}

INSTANTIATE_TEST_SUITE_P(
    Missed, OnlineReturnTest,
    ::testing::Values(
        // The first turn message was lost: this player begins, so the piece comes here.
        StateCase{"TheFirstTurn", false, Phase::PieceInPlay, PlayerState::Player1, 2, 3, PlayerState::Player1,
                  GameState::Playing, PlayerState::Player1, false, false, 1, 2, 3},
        // The first turn message and the other player's placement: this player moves next.
        StateCase{"TheOtherPlayersPlacement", false, Phase::HandOver, PlayerState::Player2, 0, 4, PlayerState::Player1,
                  GameState::Playing, PlayerState::Player2, true, true, 0, 0, 4},
        // The game ended meanwhile: the loss counts here once, with the other device's scores.
        StateCase{"TheEndOfTheGame", true, Phase::GameOver, PlayerState::Idle, 0, 1, PlayerState::Player1,
                  GameState::GameOver, PlayerState::Idle, false, false, 1, 0, 1},
        StateCase{"Nothing", true, Phase::PieceInPlay, PlayerState::Player1, 1, 1, PlayerState::Player2,
                  GameState::Playing, PlayerState::Player1, false, false, 1, 1, 1}),
    [](const ::testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

// Turns begun while this device was away: the piece it creates and the one it shows next are
// those of the other device's place in the order of pieces.
TEST_F(OnlineRejoinTest, TheReturningDeviceTakesThePlaceInTheOrderOfPiecesFromTheMatchState) {
  const PieceDraw& draw = Match().pieceDraw;
  ASSERT_EQ(draw.Taken(), 0u);
  SendState(Phase::PieceInPlay, PlayerState::Player1, 1, 2, PlayerState::Player2, 7);
  ASSERT_EQ(Match().itemsInScene.size(), 1u) << "this player's piece comes here";
  EXPECT_EQ(draw.Taken(), 7u);
  const auto& catalogue = Match().itemList;
  EXPECT_EQ(Match().itemsInScene.back().itemName, catalogue[static_cast<std::size_t>(draw.PieceAt(6))].itemName)
      << "the piece of the seventh turn";
  ASSERT_NE(Match().NextPiece(), nullptr);
  EXPECT_EQ(Match().NextPiece()->itemName, catalogue[static_cast<std::size_t>(draw.PieceAt(7))].itemName);
}

TEST_F(OnlineRejoinTest, MalformedMatchStateMessagesAreIgnored) {
  const Value cases[] = {
      Value(1),
      Value(ValueArray{Value(1), Value(1), Value(0), Value(0)}),
      Value(ValueArray{Value(9), Value(1), Value(0), Value(0), Value(0)}),
      Value(ValueArray{Value(1), Value(1), Value(-1), Value(0), Value(0)}),
      Value(ValueArray{Value("1"), Value(1), Value(0), Value(0), Value(0)}),
  };
  for (const Value& content : cases) {
    ASSERT_TRUE(bob.client.RaiseEvent(OnlineGameManager::MATCH_STATE_EVENT_CODE, content));
    Settle(0.2);
    EXPECT_EQ(Match().gameState, GameState::Prepare);
    EXPECT_TRUE(Match().isFirstTurn);
    EXPECT_EQ(Match().player1Score, 0);
  }
  EXPECT_EQ(log.Count("match state message with a malformed payload"), 5);
}

}  // namespace
}  // namespace bq::test

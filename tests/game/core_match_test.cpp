// The match controller's rules that a whole scene shows best: a loss counted once, the delayed
// creation that survives a loss, the hand-over that waits for every finger, a held piece that
// touches the pile, revive and restart in one-player mode.
#include <gtest/gtest.h>

#include "Scenario.h"
#include "core/GameManager.h"

namespace bq {
namespace {

using nlohmann::json;
using test::Scenario;

// Plays scripted matches in a headless Scenario and checks the match state dumped at chosen
// moments of game time. Most tests put a shared opening in front of their own steps; the two that
// force a loss do so from the per-frame callback, which reaches the GameManager directly. The
// resulting dumps are then picked by label through this helper, which records a test failure and
// returns an empty object when the label is absent. A found dump is a reference into the caller's
// vector, so that vector must outlive it, while the static fallback stays valid throughout.
const json& Dump(const std::vector<json>& dumps, const std::string& label) {
  static const json none = json::object();
  const json* found = test::FindDump(dumps, label);
  return found ? *found : none;
}

// Two-player match, Player1 drops the first piece into the bin; the hand-over screen is up at 4.5.
const char* FIRST_DROP = R"(
  {"t": 0.5, "press": "PrepareGame2PlayerMode"},
  {"t": 1.3, "drag": {"id": 0, "from": [0, 2.9], "to": [0, 1.2], "seconds": 0.4}},
  {"t": 4.5, "dump": "placed"})";

TEST(MatchRules, ALossIsCountedOnceHoweverOftenItIsReported) {
  Scenario scenario;
  bool reported = false;
  // The opening holds bare steps without brackets, so each test adds the "[" and closes the array
  // after its own steps. The 60 is only an upper limit in seconds; the quit step at 5.1 ends the
  // run.
  auto dumps = scenario.Run(std::string("[") + FIRST_DROP + R"(,
      {"t": 5.0, "dump": "lost"}, {"t": 5.1, "quit": true}])",
                            60, 0, [&](World& world, double t) {
                              // The callback runs before each frame and the time condition stays
                              // true until the quit, so without the flag the calls would repeat on
                              // every later frame. The loss lands between the dumps at 4.5 and
                              // 5.0.
                              if (t >= 4.8 && !reported) {
                                reported = true;
                                // All three calls fall in the same frame, so the second and third
                                // must already find the loss counted.
                                world.Get<GameManager>().LostGame();
                                world.Get<GameManager>().LostGame();
                                world.Get<GameManager>().LostGame();
                              }
                            });
  const json& lost = Dump(dumps, "lost");
  // Player1 had placed (the turn is still Player1's during the hand-over): Player2 scores once.
  EXPECT_EQ(lost["player2Score"], 1);
  EXPECT_EQ(lost["player1Score"], 0);
  EXPECT_EQ(lost["gameState"], "GameOver");
}

TEST(MatchRules, ThePieceCreatedAfterAHandOverStillComesWhenTheGameIsLostMeanwhile) {
  Scenario scenario;
  bool reported = false;
  auto dumps = scenario.Run(std::string("[") + FIRST_DROP + R"(,
      {"t": 4.6, "press": "ContineuNextPlayer"},
      {"t": 5.2, "dump": "after"}, {"t": 5.3, "quit": true}])",
                            60, 0, [&](World& world, double t) {
                              // The button is pressed at 4.6 and the loss comes on the first frame
                              // from 4.65, while the new piece is still pending. The dump at 5.2
                              // leaves time for the piece to appear.
                              if (t >= 4.65 && !reported) {  // within the 200 ms
                                reported = true;
                                world.Get<GameManager>().LostGame();
                              }
                            });
  const json& after = Dump(dumps, "after");
  // The late piece must not bring the lost match back into play.
  EXPECT_EQ(after["gameState"], "GameOver");
  // Two entries are the dropped piece and the delayed one. The check stops the test on a mismatch
  // because the next line reads index 1.
  ASSERT_EQ(after["itemsInScene"].size(), 2u) << "the delayed creation is not cancelled";
  EXPECT_TRUE(after["itemsInScene"][1]["alive"].get<bool>());
  EXPECT_EQ(after["currentPlayer"], "Player1") << "handed to a player as usual: from Idle to Player1";
}

TEST(MatchRules, TheHandOverScreenWaitsUntilEveryFingerHasLeft) {
  Scenario scenario;
  // Finger 0 pushes the piece down onto the bin's floor (placed while held); a second finger
  // goes down and stays after the first has left.
  auto dumps = scenario.Run(R"([
      {"t": 0.5, "press": "PrepareGame2PlayerMode"},
      {"t": 1.3, "touch": "began", "id": 0, "world": [0, 2.9]},
      {"t": 1.5, "touch": "moved", "id": 0, "world": [0, 1.5]},
      {"t": 1.7, "touch": "moved", "id": 0, "world": [0, 0.2]},
      {"t": 1.9, "touch": "moved", "id": 0, "world": [0, -1.2]},
      {"t": 2.4, "touch": "began", "id": 1, "screen": [500, 60]},
      {"t": 2.5, "touch": "ended", "id": 0, "world": [0, -1.2]},
      {"t": 3.5, "dump": "still-touching"},
      {"t": 3.6, "touch": "ended", "id": 1, "screen": [500, 60]},
      {"t": 4.2, "dump": "released"},
      {"t": 4.3, "quit": true}])");
  // Finger 1 goes down at 2.4, before finger 0 leaves at 2.5, so there is no moment without a
  // touch. At 3.5 finger 0 has been gone for a second and only finger 1 can hold the screen back.
  const json& touching = Dump(dumps, "still-touching");
  const json& released = Dump(dumps, "released");
  EXPECT_FALSE(touching["isTochControlActive"].get<bool>()) << "the piece has been placed";
  EXPECT_FALSE(touching["screens"]["btnTapIfReady"].get<bool>()) << "but a finger is still down";
  // Taken 0.6 seconds after the last finger left at 3.6.
  EXPECT_TRUE(released["screens"]["btnTapIfReady"].get<bool>());
}

TEST(MatchRules, AHeldPieceThatTouchesThePileCountsAsPlacedAndIsLetGo) {
  Scenario scenario;
  auto dumps = scenario.Run(std::string("[") + FIRST_DROP + R"(,
      {"t": 4.6, "press": "ContineuNextPlayer"},
      {"t": 5.5, "touch": "began", "id": 0, "world": [0, 2.9]},
      {"t": 5.6, "touch": "moved", "id": 0, "world": [0, 2.0]},
      {"t": 5.8, "touch": "moved", "id": 0, "world": [0, 1.0]},
      {"t": 6.0, "touch": "moved", "id": 0, "world": [0, 0.0]},
      {"t": 6.2, "touch": "moved", "id": 0, "world": [0, -1.0]},
      {"t": 6.6, "dump": "held"},
      {"t": 6.7, "touch": "ended", "id": 0, "world": [0, -1.0]},
      {"t": 8.0, "dump": "lifted"},
      {"t": 8.1, "quit": true}])");
  // The finger is down from 5.5 to 6.7, so the dump at 6.6 sees the piece placed but the finger
  // not yet lifted, and the one at 8.0 sees the state after the lift.
  const json& held = Dump(dumps, "held");
  const json& lifted = Dump(dumps, "lifted");
  // Placing a piece does not pass the turn; that waits for the next ContineuNextPlayer press.
  EXPECT_EQ(held["currentPlayer"], "Player2");
  EXPECT_FALSE(held["isTochControlActive"].get<bool>()) << "placed at its first contact, finger still down";
  EXPECT_FALSE(held["screens"]["btnTapIfReady"].get<bool>());
  EXPECT_TRUE(lifted["screens"]["btnTapIfReady"].get<bool>());
  // Still the first piece and this one: no third piece comes before the hand-over is confirmed.
  EXPECT_EQ(lifted["itemsInScene"].size(), 2u);
}

// One-player: the human drops a piece beside the bin and loses; the computer scores.
const char* ONE_PLAYER_LOSS = R"(
  {"t": 0.5, "press": "PrepareGame1PlayerMode"},
  {"t": 1.3, "drag": {"id": 0, "from": [0, 2.9], "to": [0, 1.2], "seconds": 0.4}},
  {"t": 20.0, "dump": "computer-done"},
  {"t": 20.1, "press": "ContineuNextPlayer"},
  {"t": 21.0, "drag": {"id": 0, "from": [0, 2.9], "to": [2.2, 1.5], "seconds": 0.4}},
  {"t": 24.0, "dump": "lost"})";

TEST(MatchRules, OnePlayerReviveKeepsThePileAndTheOtherPlayerMovesFirst) {
  Scenario scenario;
  auto dumps = scenario.Run(std::string("[") + ONE_PLAYER_LOSS + R"(,
      {"t": 24.1, "press": "ReviveGameOnePlayer"},
      {"t": 25.2, "dump": "revived"}, {"t": 25.3, "quit": true}])");
  // Taken at 24.0, just before the button press at 24.1, so it shows the loss itself, and the
  // later dump shows what the revive changed.
  const json& lost = Dump(dumps, "lost");
  const json& revived = Dump(dumps, "revived");
  // A one-player loss rests in Lost, where the two-player tests above end in GameOver.
  EXPECT_EQ(lost["gameState"], "Lost");
  EXPECT_EQ(lost["player2Score"], 1) << "the computer scores when the human loses";
  EXPECT_TRUE(lost["screens"]["onePlayerGameOverScreen"].get<bool>());
  // Only the words are searched for, so the label may carry other text around them.
  std::string winner = lost["labels"]["winnerInfoOnePlayerScreen"];
  EXPECT_NE(winner.find("Computer wins"), std::string::npos) << winner;
  EXPECT_EQ(lost["labels"]["tmpPlayer2"], "Computer");
  EXPECT_EQ(lost["labels"]["tmpScorePlayer2"], "1") << "the computer's plate shows its win";
  EXPECT_EQ(revived["labels"]["tmpScorePlayer2"], "1") << "and keeps it on after the revive";
  // Revive: nothing cleared, scores kept, the computer (the other player) moves first.
  EXPECT_EQ(revived["gameState"], "Playing");
  EXPECT_EQ(revived["player2Score"], 1);
  EXPECT_EQ(revived["currentPlayer"], "Player2");
  // Counts living pieces instead of list entries, since an entry can outlast its piece. The
  // human's first piece, the computer's piece and the new one make 3; the bound is a minimum, so
  // the piece dropped beside the bin may count or not.
  std::size_t alive = 0;
  for (const json& item : revived["itemsInScene"]) alive += item["alive"].get<bool>() ? 1 : 0;
  EXPECT_GE(alive, 3u) << "the two placed pieces stay and the computer's new one came";
}

TEST(MatchRules, OnePlayerRestartClearsTheBinKeepsTheScoresAndPlayer1Begins) {
  Scenario scenario;
  // The same opening and the same press time as the revive test, so the two differ only in the
  // button pressed.
  auto dumps = scenario.Run(std::string("[") + ONE_PLAYER_LOSS + R"(,
      {"t": 24.1, "press": "RestartGameOnePlayer"},
      {"t": 25.2, "dump": "restarted"}, {"t": 25.3, "quit": true}])");
  const json& restarted = Dump(dumps, "restarted");
  EXPECT_EQ(restarted["gameState"], "Playing");
  EXPECT_EQ(restarted["player2Score"], 1);
  // Player1 begins although Player1 lost, whereas a revive gives the move to the computer.
  EXPECT_EQ(restarted["currentPlayer"], "Player1");
  // An exact count: the earlier entries have left the list and only the new match's first piece is
  // in it.
  EXPECT_EQ(restarted["itemsInScene"].size(), 1u);
  EXPECT_EQ(restarted["labels"]["tmpPlayer2"], "Computer");
  EXPECT_EQ(restarted["labels"]["tmpScorePlayer2"], "1");
  EXPECT_TRUE(restarted["screens"]["btnTapIfReadyEnabled"].get<bool>());
}

}  // namespace
}  // namespace bq

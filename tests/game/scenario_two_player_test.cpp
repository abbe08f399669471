// A two-player match in the real home scene, driven by scripts as a person would play it.
#include <gtest/gtest.h>

#include "Scenario.h"

namespace bq {
namespace {

using nlohmann::json;
using test::Scenario;

// Looks a state dump up by the label its script step gave it. The tests check the pointers with
// ASSERT_TRUE before they dereference them.
const json* Find(const std::vector<json>& dumps, const std::string& label) { return test::FindDump(dumps, label); }

// The first turn: start a two-player match and drop Player1's piece into the bin.
const char* FIRST_TURN = R"(
  {"t": 0.3, "dump": "home"},
  {"t": 0.5, "press": "PrepareGame2PlayerMode"},
  {"t": 0.6, "dump": "started"},
  {"t": 1.2, "dump": "ready"},
  {"t": 1.3, "drag": {"id": 0, "from": [0, 2.9], "to": [0, 1.2], "seconds": 0.4}},
  {"t": 4.5, "dump": "placed"}
)";

// Run plays the complete script first, and the checks below read the recorded dumps afterwards.
// The match's state at any moment is therefore visible only through a dump step placed at that
// time.
TEST(TwoPlayerMatch, TurnsAlternateWithTheHandOverScreen) {
  Scenario scenario;
  // FIRST_TURN has neither brackets nor a trailing comma, so the opening bracket is added in front
  // and the continuation starts with a comma; together they parse as one JSON array. The times
  // count from the start of the run and go on from the last step of the first turn, at 4.5.
  auto dumps = scenario.Run(std::string("[") + FIRST_TURN + R"(,
    {"t": 4.6, "press": "ContineuNextPlayer"},
    {"t": 4.7, "dump": "handed-over"},
    {"t": 5.5, "dump": "second-ready"},
    {"t": 5.6, "quit": true}
  ])");
  const json* home = Find(dumps, "home");
  const json* started = Find(dumps, "started");
  const json* ready = Find(dumps, "ready");
  const json* placed = Find(dumps, "placed");
  const json* handedOver = Find(dumps, "handed-over");
  const json* secondReady = Find(dumps, "second-ready");
  ASSERT_TRUE(home && started && ready && placed && handedOver && secondReady);

  EXPECT_EQ((*home)["gameState"], "GameOver");
  EXPECT_EQ((*home)["gameMode"], "Idle");
  EXPECT_TRUE((*home)["screens"]["homeScreen"].get<bool>());

  // Taken 0.1 s after the press: mode, state, screens and name labels have switched by then. The
  // piece and touch control are checked only in the dump at 1.2.
  EXPECT_EQ((*started)["gameMode"], "TwoPlayer");
  EXPECT_EQ((*started)["gameState"], "Playing");
  EXPECT_FALSE((*started)["screens"]["homeScreen"].get<bool>());
  EXPECT_TRUE((*started)["screens"]["playScreen"].get<bool>());
  EXPECT_EQ((*started)["labels"]["tmpPlayer1"], "Player1");
  EXPECT_EQ((*started)["labels"]["tmpPlayer2"], "Player2");

  EXPECT_EQ((*ready)["currentPlayer"], "Player1");
  EXPECT_TRUE((*ready)["isTochControlActive"].get<bool>());
  // An assertion rather than an expectation, because the next line reads element 0.
  ASSERT_EQ((*ready)["itemsInScene"].size(), 1u);
  EXPECT_NEAR((*ready)["itemsInScene"][0]["y"].get<double>(), 2.9, 1e-3) << "the piece waits at the spawn point";

  // Dropped into the bin: placed at its first contact, touch control off, hand-over shown
  // naming the next player.
  const json& piece = (*placed)["itemsInScene"][0];
  EXPECT_TRUE(piece["alive"].get<bool>());
  // The two bounds work as a pair. The drag releases the piece at height 1.2, so a height below 0
  // shows that it fell, and one above -1.4 that it did not drop on past the bin.
  EXPECT_LT(piece["y"].get<double>(), 0.0) << "the piece fell into the bin";
  EXPECT_GT(piece["y"].get<double>(), -1.4);
  EXPECT_FALSE((*placed)["isTochControlActive"].get<bool>());
  EXPECT_TRUE((*placed)["screens"]["btnTapIfReady"].get<bool>());
  // The label writes the name with a space, "Player 2", while currentPlayer in the dumps reads
  // "Player2".
  EXPECT_NE((*placed)["labels"]["tmpTapIfReady"].get<std::string>().find("Player 2"), std::string::npos);
  // Waiting for the hand-over is part of a running game; only the touch control is off.
  EXPECT_EQ((*placed)["gameState"], "Playing");

  EXPECT_FALSE((*handedOver)["screens"]["btnTapIfReady"].get<bool>());
  EXPECT_EQ((*secondReady)["currentPlayer"], "Player2");
  // The first piece stays in the bin and the second player's piece joins it, hence two.
  EXPECT_EQ((*secondReady)["itemsInScene"].size(), 2u);
  EXPECT_TRUE((*secondReady)["isTochControlActive"].get<bool>());
}

// The second drag ends at x 2.2 instead of 0, so the piece misses the bin. It is released at about
// 6.0, which leaves some 2 s for the fall and the loss before the dump at 8.0.
TEST(TwoPlayerMatch, APieceOutOfTheBinEndsTheGameAndTheOtherPlayerScores) {
  Scenario scenario;
  auto dumps = scenario.Run(std::string("[") + FIRST_TURN + R"(,
    {"t": 4.6, "press": "ContineuNextPlayer"},
    {"t": 5.5, "drag": {"id": 0, "from": [0, 2.9], "to": [2.2, 1.5], "seconds": 0.5}},
    {"t": 8.0, "dump": "lost"},
    {"t": 8.1, "press": "RestartGameTwoPlayer"},
    {"t": 9.2, "dump": "restarted"},
    {"t": 9.3, "quit": true}
  ])");
  const json* lost = Find(dumps, "lost");
  const json* restarted = Find(dumps, "restarted");
  ASSERT_TRUE(lost && restarted);
  // Player2 dropped the piece beside the bin: Player1 scores.
  EXPECT_EQ((*lost)["gameState"], "GameOver");
  // No player is current once the game is over, so the winner has to be read from the scores and
  // the label.
  EXPECT_EQ((*lost)["currentPlayer"], "Idle");
  EXPECT_EQ((*lost)["player1Score"], 1);
  EXPECT_EQ((*lost)["player2Score"], 0);
  EXPECT_TRUE((*lost)["screens"]["twoPlayerGameOverScreen"].get<bool>());
  EXPECT_FALSE((*lost)["screens"]["playScreen"].get<bool>());
  std::string winner = (*lost)["labels"]["winnerInfoTowPlayerScreen"];
  EXPECT_NE(winner.find("Player 1 wins"), std::string::npos) << winner;
  EXPECT_NE(winner.find("Player 1: 1"), std::string::npos) << winner;
  EXPECT_NE(winner.find("Player 2: 0"), std::string::npos) << winner;
  // The destroyed piece still has its entry in the list, at index 1 behind the first player's
  // piece, and only its alive flag tells.
  EXPECT_FALSE((*lost)["itemsInScene"][1]["alive"].get<bool>()) << "the newest piece is destroyed at the loss";

  // Restart keeps the scores, clears the bin and gives the first piece to Player1.
  EXPECT_EQ((*restarted)["player1Score"], 1);
  EXPECT_EQ((*restarted)["gameState"], "Playing");
  EXPECT_EQ((*restarted)["currentPlayer"], "Player1");
  EXPECT_EQ((*restarted)["itemsInScene"].size(), 1u);
  EXPECT_EQ((*restarted)["labels"]["tmpScorePlayer1"], "1");
  EXPECT_TRUE((*restarted)["screens"]["playScreen"].get<bool>());
}

// The same loss as in the test before, on the left side of the bin, but left through GoToHome
// instead of a restart.
TEST(TwoPlayerMatch, GoingHomeResetsScoresAndClearsTheBinWithExplosions) {
  Scenario scenario;
  auto dumps = scenario.Run(std::string("[") + FIRST_TURN + R"(,
    {"t": 4.6, "press": "ContineuNextPlayer"},
    {"t": 5.5, "drag": {"id": 0, "from": [0, 2.9], "to": [-2.2, 1.5], "seconds": 0.5}},
    {"t": 8.0, "press": "GoToHome"},
    {"t": 8.05, "dump": "home"},
    {"t": 8.1, "quit": true}
  ])");
  const json* home = Find(dumps, "home");
  ASSERT_TRUE(home);
  EXPECT_EQ((*home)["gameMode"], "Idle");
  EXPECT_EQ((*home)["gameState"], "GameOver");
  // The loss had given Player1 a point, so zero here shows a reset and not merely an untouched
  // score.
  EXPECT_EQ((*home)["player1Score"], 0);
  EXPECT_EQ((*home)["player2Score"], 0);
  EXPECT_TRUE((*home)["itemsInScene"].empty());
  EXPECT_TRUE((*home)["screens"]["homeScreen"].get<bool>());
  EXPECT_FALSE((*home)["screens"]["twoPlayerGameOverScreen"].get<bool>());
  // One explosion per piece that was still in the bin (the newest was destroyed at the loss).
  int explosions = 0;
  // Each comparison adds 0 or 1. This reads the live world as the run left it, 0.1 s after the
  // press, not a dump; a later quit in the script would change the moment at which the explosions
  // are counted.
  for (GameObject* object : scenario.world().Objects()) explosions += object->name() == "ItemExplodeAnim (Clone)";
  EXPECT_EQ(explosions, 1);
}

}  // namespace
}  // namespace bq

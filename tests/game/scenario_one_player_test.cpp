// A one-player match against the computer in the real home scene, driven by a script as a person
// would play it: the human drops a piece, the computer waits for the pile to rest, places its own
// piece inside the bin and hands the turn back.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Scenario.h"
#include "opponent/AIPlayer2.h"

namespace bq {
namespace {

using nlohmann::json;
using test::Scenario;

// Dumps every quarter second, labelled by their time, from `from` to `to`.
std::string DumpsEvery(double from, double to) {
  std::string steps;
  for (int quarter = 0; from + quarter * 0.25 <= to + 1e-9; ++quarter) {
    const double t = from + quarter * 0.25;
    steps += ",{\"t\": " + std::to_string(t) + ", \"dump\": \"at-" + std::to_string(static_cast<int>(t * 100)) + "\"}";
  }
  return steps;
}

const json* FirstWhere(const std::vector<json>& dumps, const std::function<bool(const json&)>& condition) {
  for (const json& dump : dumps) {
    if (condition(dump)) return &dump;
  }
  return nullptr;
}

const json* Find(const std::vector<json>& dumps, const std::string& label) {
  return FirstWhere(dumps, [&](const json& dump) { return dump["dump"] == label; });
}

// The human's turn: start, drag the piece down over the bin and let it fall.
const char* HUMAN_TURN = R"(
  {"t": 0.5, "press": "PrepareGame1PlayerMode"},
  {"t": 1.2, "dump": "human-ready"},
  {"t": 1.3, "drag": {"id": 0, "from": [0, 2.9], "to": [0, 1.2], "seconds": 0.4}}
)";

TEST(OnePlayerMatch, TheComputerWaitsPlacesItsPieceInTheBinAndHandsTheTurnBack) {
  Scenario scenario;
  auto dumps = scenario.Run(std::string("[") + HUMAN_TURN +
                            // While the computer decides, tapping the hand-over button does nothing.
                            R"(,{"t": 2.3, "press": "ContineuNextPlayer"}, {"t": 2.32, "dump": "tapped"})" +
                            DumpsEvery(2.0, 18.0) + R"(,{"t": 18.1, "quit": true}])");
  const json* humanReady = Find(dumps, "human-ready");
  ASSERT_TRUE(humanReady);
  EXPECT_EQ((*humanReady)["gameMode"], "OnePlayer");
  EXPECT_EQ((*humanReady)["currentPlayer"], "Player1");
  EXPECT_EQ((*humanReady)["labels"]["tmpPlayer2"], "Computer");

  // The human's piece placed: the decision runs without a hand-over screen (nothing to tap, and
  // it would only flash up before the computer moves).
  const json* deciding = FirstWhere(dumps, [](const json& dump) {
    return dump.contains("itemsInScene") && dump["itemsInScene"].size() == 1 &&
           dump["itemsInScene"][0]["tag"] == "IdleItem";
  });
  ASSERT_TRUE(deciding) << "the human's piece was never placed";
  EXPECT_FALSE((*deciding)["screens"]["btnTapIfReady"].get<bool>());
  EXPECT_FALSE((*deciding)["isTochControlActive"].get<bool>());

  // The tap came while the computer was deciding: no piece comes from it.
  const json* tapped = Find(dumps, "tapped");
  ASSERT_TRUE(tapped);
  ASSERT_EQ((*tapped)["itemsInScene"][0]["tag"], "IdleItem") << "the tap must come after the placement";
  EXPECT_FALSE((*tapped)["screens"]["btnTapIfReady"].get<bool>());
  EXPECT_EQ((*tapped)["itemsInScene"].size(), 1u);
  const json* computerPiece = FirstWhere(
      dumps, [](const json& dump) { return dump.contains("itemsInScene") && dump["itemsInScene"].size() == 2; });
  ASSERT_TRUE(computerPiece) << "the computer never got a piece";
  EXPECT_EQ(dumps.back()["itemsInScene"].size(), 2u) << "one piece for the computer's turn, none from the tap";

  // It glides to its spot on the layer that touches nothing, tagged as the computer's.
  const json* gliding = FirstWhere(dumps, [](const json& dump) {
    return dump.contains("itemsInScene") && dump["itemsInScene"].size() == 2 &&
           dump["itemsInScene"][1]["layer"] == AIPlayer2::GLIDE_LAYER;
  });
  ASSERT_TRUE(gliding) << "the computer's piece never glided";
  EXPECT_EQ((*gliding)["itemsInScene"][1]["tag"], "AI_item");
  EXPECT_FALSE((*gliding)["isTochControlActive"].get<bool>());

  // The computer's piece placed: inside the bin, back on the pieces' layer, and the hand-over
  // screen up for the human with its button reacting again.
  const json* placed = FirstWhere(dumps, [](const json& dump) {
    return dump.contains("itemsInScene") && dump["itemsInScene"].size() == 2 &&
           dump["itemsInScene"][1]["tag"] == "IdleItem";
  });
  ASSERT_TRUE(placed) << "the computer's piece was never placed";
  EXPECT_EQ((*placed)["gameState"], "Playing");
  EXPECT_EQ((*placed)["currentPlayer"], "Player2");
  const json& piece = (*placed)["itemsInScene"][1];
  EXPECT_TRUE(piece["alive"].get<bool>());
  EXPECT_EQ(piece["layer"], 6);
  EXPECT_LT(std::abs(piece["x"].get<double>()), 0.85);
  EXPECT_LT(piece["y"].get<double>(), 0.9) << "below the bin's rim";
  EXPECT_GT(piece["y"].get<double>(), -1.4);

  const json* last = &dumps.back();
  EXPECT_EQ((*last)["gameState"], "Playing") << "nothing fell out of the bin";
  EXPECT_EQ((*last)["player1Score"], 0);
  EXPECT_EQ((*last)["player2Score"], 0);
  EXPECT_TRUE((*last)["screens"]["btnTapIfReady"].get<bool>());
  std::string handOver = (*last)["labels"]["tmpTapIfReady"];
  EXPECT_EQ(handOver.rfind("player1", 0), 0u) << handOver;
  // Every computer turn is served by a clone that removed itself.
  int opponents = 0;
  for (GameObject* object : scenario.world().Objects())
    opponents += object->name().find("AIPlayer") != std::string::npos;
  EXPECT_EQ(opponents, 0);
}

TEST(OnePlayerMatch, AfterTheComputersTurnTheHumanTapsAndGetsTheNextPiece) {
  Scenario scenario;
  auto dumps = scenario.Run(std::string("[") + HUMAN_TURN + DumpsEvery(2.0, 16.0) + R"(,
    {"t": 16.1, "press": "ContineuNextPlayer"},
    {"t": 16.9, "dump": "next"},
    {"t": 17.0, "quit": true}
  ])");
  const json* before = Find(dumps, "at-1600");
  const json* next = Find(dumps, "next");
  ASSERT_TRUE(before && next);
  ASSERT_EQ((*before)["itemsInScene"].size(), 2u);
  ASSERT_EQ((*before)["itemsInScene"][1]["tag"], "IdleItem") << "the computer's piece is placed by 16 s";
  EXPECT_EQ((*next)["itemsInScene"].size(), 3u);
  EXPECT_EQ((*next)["currentPlayer"], "Player1");
  EXPECT_TRUE((*next)["isTochControlActive"].get<bool>());
  EXPECT_FALSE((*next)["screens"]["btnTapIfReady"].get<bool>());
}

}  // namespace
}  // namespace bq

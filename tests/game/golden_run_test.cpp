// Golden runs: a seeded, scripted two-player match and a one-player match against the computer,
// played headless in this process, whose final match state must hash to a fixed value. Any change
// to the physics, the computer's search or glide, or the turn loop moves a piece or a score and
// fails here, even when every behavioural test still passes.
//
// Updating a hash on purpose: when a change is meant to alter play (a new physics setting, a
// different search, a retimed hand-over), run this test, check in its failure message that the
// new final state is sound (who lost, the scores, where the pieces lie), and put the printed hash
// in the table below in the same commit as the change, saying why in the commit message.
//
// What is hashed: the match fields of the final dump (state, mode, player on turn, scores, touch
// control, and every piece's name, alive flag, tag, layer, awake flag, position and angle).
// Screens and labels are left out: texts and decorations change without changing play. Floats are
// written with 4 decimals (0.1 mm for positions, 1e-4 degree for angles), far finer than any
// change of play and coarse enough that the last bits of float rounding do not matter.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "Scenario.h"

namespace bq {
namespace {

using nlohmann::json;

std::string Fixed(const json& number) {
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", number.get<double>());
  std::string out = text;
  return out == "-0.0000" ? "0.0000" : out;
}

// The match part of a dump as one line of text, in a fixed order.
std::string MatchState(const json& dump) {
  std::string out;
  for (const char* field : {"gameState", "gameMode", "currentPlayer"}) out += dump.at(field).get<std::string>() + ";";
  out += std::to_string(dump.at("player1Score").get<int>()) + ";" + std::to_string(dump.at("player2Score").get<int>()) +
         ";" + (dump.at("isTochControlActive").get<bool>() ? "touch" : "no-touch") + "\n";
  for (const json& item : dump.at("itemsInScene")) {
    out += item.at("name").get<std::string>();
    if (!item.at("alive").get<bool>()) {
      out += " gone\n";
      continue;
    }
    out += " " + item.at("tag").get<std::string>() + " " + std::to_string(item.at("layer").get<int>()) + " " +
           (item.at("awake").get<bool>() ? "awake" : "asleep") + " " + Fixed(item.at("x")) + " " + Fixed(item.at("y")) +
           " " + Fixed(item.at("angle")) + "\n";
  }
  return out;
}

std::uint64_t Fnv1a(const std::string& text) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

std::string Hex(std::uint64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// Two players on one device: four pieces dropped in turn, each twisted and placed elsewhere, the
// last one beside the bin, so that player 2 loses and player 1 scores. (The third piece, a tyre,
// rolls a while before the pile rests: the last hand-over is taken a second after it.)
const char* TWO_PLAYER_MATCH = R"([
  {"t": 0.5, "press": "PrepareGame2PlayerMode"},
  {"t": 1.3, "drag": {"id": 0, "from": [0, 2.9], "to": [-0.3, 1.2], "seconds": 0.4}},
  {"t": 2.0, "twist": {"degrees": 40, "seconds": 0.3}},
  {"t": 6.0, "press": "ContineuNextPlayer"},
  {"t": 6.9, "drag": {"id": 0, "from": [0, 2.9], "to": [0.35, 1.3], "seconds": 0.5}},
  {"t": 11.0, "press": "ContineuNextPlayer"},
  {"t": 11.9, "drag": {"id": 0, "from": [0, 2.9], "to": [0.1, 1.6], "seconds": 0.4}},
  {"t": 12.5, "twist": {"degrees": -70, "seconds": 0.4}},
  {"t": 17.0, "press": "ContineuNextPlayer"},
  {"t": 17.9, "drag": {"id": 0, "from": [0, 2.9], "to": [2.2, 1.5], "seconds": 0.4}},
  {"t": 22.0, "dump": "final"},
  {"t": 22.1, "quit": true}
])";

// One player against the computer: the human drops, the computer places its piece, the human
// drops again, the computer again, and the human's third piece goes beside the bin: the computer
// scores.
const char* ONE_PLAYER_MATCH = R"([
  {"t": 0.5, "press": "PrepareGame1PlayerMode"},
  {"t": 1.3, "drag": {"id": 0, "from": [0, 2.9], "to": [0, 1.2], "seconds": 0.4}},
  {"t": 20.1, "press": "ContineuNextPlayer"},
  {"t": 21.0, "drag": {"id": 0, "from": [0, 2.9], "to": [-0.4, 1.5], "seconds": 0.4}},
  {"t": 21.6, "twist": {"degrees": 55, "seconds": 0.3}},
  {"t": 40.1, "press": "ContineuNextPlayer"},
  {"t": 41.0, "drag": {"id": 0, "from": [0, 2.9], "to": [2.2, 1.5], "seconds": 0.4}},
  {"t": 45.0, "dump": "final"},
  {"t": 45.1, "quit": true}
])";

struct GoldenCase {
  const char* name;
  const char* script;
  const char* gameState;  // the match's outcome, checked apart from the hash
  int player1Score;
  int player2Score;
  const char* hash;  // FNV-1a 64 of MatchState(final dump), as 16 hex digits
};

TEST(GoldenRun, TheFinalMatchStateOfEachScriptedMatchHashesToItsRecordedValue) {
  for (const GoldenCase& golden : {
           GoldenCase{"two players", TWO_PLAYER_MATCH, "GameOver", 1, 0, "a93d1ce4ab85c5c9"},
           // One player: the loss offers a revive, so the match waits in Lost.
           GoldenCase{"one player", ONE_PLAYER_MATCH, "Lost", 0, 1, "18e698d91f535019"},
       }) {
    SCOPED_TRACE(golden.name);
    test::Scenario scenario(42);
    auto dumps = scenario.Run(golden.script);
    const json* final = test::FindDump(dumps, "final");
    ASSERT_NE(final, nullptr);
    // The scripts are meant to end in a loss; a run that no longer does is broken, not just moved.
    EXPECT_EQ((*final)["gameState"], golden.gameState);
    EXPECT_EQ((*final)["player1Score"], golden.player1Score);
    EXPECT_EQ((*final)["player2Score"], golden.player2Score);
    std::string state = MatchState(*final);
    EXPECT_EQ(Hex(Fnv1a(state)), golden.hash) << "final match state:\n" << state;
  }
}

}  // namespace
}  // namespace bq

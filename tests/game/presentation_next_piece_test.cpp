// The HUD's next-piece preview and the one-player drop guide, in the real home scene driven by
// scripts: the preview names the piece that then comes, turn after turn, and the guide shows
// where the held piece comes to lie.
#include <gtest/gtest.h>

#include <set>

#include "Scenario.h"
#include "core/PieceDraw.h"

namespace bq {
namespace {

using nlohmann::json;
using test::Scenario;

// Takes the last entry of itemsInScene as the newest piece, so the list must not be empty.
std::string Newest(const json& dump) { return dump.at("itemsInScene").back().at("name").get<std::string>(); }

TEST(PieceDraw, ThePieceShownNextIsThePieceTakenAndTheOrderIsTheSeedsAlone) {
  PieceDraw draw(99, 14);
  PieceDraw again(99, 14);
  std::vector<int> order;
  for (int i = 0; i < 200; ++i) {
    int shown = draw.Peek();
    EXPECT_EQ(draw.Peek(), shown) << "looking ahead takes nothing";
    EXPECT_EQ(draw.Take(), shown) << "piece " << i;
    EXPECT_EQ(again.Take(), shown) << "the same seed, the same order";
    order.push_back(shown);
  }
  EXPECT_EQ(draw.Taken(), 200u);
  // Another device that only knows how many turns began shows the same next piece.
  PieceDraw joined(99, 14);
  joined.SetTaken(150);
  // The 150 pieces taken are order[0] to order[149], so the next one is order[150].
  EXPECT_EQ(joined.Peek(), order[150]);

  PieceDraw other(100, 14);
  int same = 0;
  for (int shown : order) same += other.Take() == shown ? 1 : 0;
  // Two unrelated orders of 14 pieces agree by chance in about 200 / 14, or 14, places; 50 leaves
  // a wide margin.
  EXPECT_LT(same, 50) << "another seed gives another order";
}

TEST(PieceDraw, EveryPieceOfTheCatalogueComesAboutEquallyOften) {
  constexpr int SIZE = 14;
  // 14 * 500 = 7000 draws, so an even spread gives each piece about 500, and the limits of 400 and
  // 600 allow a fifth either way. The seeds are fixed, so the outcome is the same on each run.
  constexpr int DRAWS = SIZE * 500;
  for (std::uint64_t seed : {std::uint64_t{1}, PieceDrawSeedOf("QWERTY"), PieceDrawSeedOf("ABCDEF")}) {
    PieceDraw draw(seed, SIZE);
    std::vector<int> counts(SIZE, 0);
    int repeats = 0;
    // No index is -1, so the first draw cannot count as a repeat.
    int previous = -1;
    for (int i = 0; i < DRAWS; ++i) {
      int index = draw.Take();
      ASSERT_GE(index, 0);
      ASSERT_LT(index, SIZE);
      ++counts[static_cast<std::size_t>(index)];
      repeats += index == previous ? 1 : 0;
      previous = index;
    }
    for (int count : counts) {
      EXPECT_GT(count, 400) << "seed " << seed;
      EXPECT_LT(count, 600) << "seed " << seed;
    }
    // Neighbouring counts are unrelated: a piece follows itself about one time in fourteen.
    EXPECT_GT(repeats, DRAWS / SIZE / 2);
    // About 7000 / 14 = 500 repeats are expected; the limits are half and double that, 250 and
    // 1000.
    EXPECT_LT(repeats, DRAWS / SIZE * 2);
  }
  EXPECT_EQ(PieceDraw(5, 0).Peek(), 0) << "an empty catalogue names no piece out of range";
}

// Four turns of two players, each piece dropped into the bin; a dump once each piece is ready and
// one while the hand-over screen waits after it.
std::string FourTurns() {
  // The JSON list stays open here; each turn appends its steps with a leading comma, and the
  // return adds the quit step and the closing bracket.
  std::string script = R"([{"t": 0.3, "dump": "home"}, {"t": 0.5, "press": "PrepareGame2PlayerMode"})";
  for (int turn = 0; turn < 4; ++turn) {
    // Turns start 5 seconds apart. Turn 0 starts at 0.5: dump at 1.25, drag at 1.3, hand-over dump
    // at 5.3, button at 5.4, just before turn 1 starts at 5.5. Turn 3 presses at 20.4, ahead of
    // the quit at 20.5.
    double start = 0.5 + 5.0 * turn;
    std::string at = std::to_string(turn);
    script += R"(, {"t": )" + std::to_string(start + 0.75) + R"(, "dump": "turn-)" + at + R"("})";
    script += R"(, {"t": )" + std::to_string(start + 0.8) +
              R"(, "drag": {"id": 0, "from": [0, 2.9], "to": [0, 1.2], "seconds": 0.4}})";
    script += R"(, {"t": )" + std::to_string(start + 4.8) + R"(, "dump": "hand-over-)" + at + R"("})";
    script += R"(, {"t": )" + std::to_string(start + 4.9) + R"(, "press": "ContineuNextPlayer"})";
  }
  return script + R"(, {"t": 20.5, "quit": true}])";
}

TEST(NextPiecePreview, ThePreviewShowsThePieceThatThenComesTurnAfterTurn) {
  Scenario scenario(42);
  auto dumps = scenario.Run(FourTurns());
  const json* home = test::FindDump(dumps, "home");
  ASSERT_NE(home, nullptr);
  // Reading with a null default lets an absent key and an explicit null both count as no preview.
  EXPECT_TRUE(home->value("nextPiecePreview", json()).is_null()) << "no preview outside a match";

  std::set<std::string> seen;
  for (int turn = 0; turn < 4; ++turn) {
    SCOPED_TRACE("turn " + std::to_string(turn));
    const json* ready = test::FindDump(dumps, "turn-" + std::to_string(turn));
    const json* handOver = test::FindDump(dumps, "hand-over-" + std::to_string(turn));
    ASSERT_TRUE(ready && handOver);
    // Dropped pieces stay in the scene, so turn 0 has one item and turn 3 has four. This also
    // ensures that Newest finds an entry.
    ASSERT_EQ((*ready)["itemsInScene"].size(), static_cast<std::size_t>(turn + 1));
    ASSERT_TRUE((*ready)["nextPiecePreview"].is_string());
    EXPECT_EQ((*ready)["nextPiecePreview"], (*ready)["nextPiece"]) << "the HUD shows the match's next piece";
    EXPECT_EQ((*handOver)["nextPiecePreview"], (*ready)["nextPiecePreview"])
        << "the preview holds until the piece comes";
    EXPECT_TRUE((*ready)["dropGuide"].is_null()) << "two players get no drop guide";
    seen.insert(Newest(*ready));
    // The last turn has no later dump to compare its preview with.
    if (turn == 3) break;
    const json* next = test::FindDump(dumps, "turn-" + std::to_string(turn + 1));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(Newest(*next), (*ready)["nextPiecePreview"].get<std::string>()) << "the previewed piece came";
  }
  EXPECT_GT(seen.size(), 1u) << "the match draws different pieces";
}

TEST(DropGuide, TheHeldPieceLandsWhereTheGuideShowsAndOnlyTheHumanGetsOne) {
  Scenario scenario(42);
  // The order of the steps matters: the piece is dumped at 1.4, after the key hold has ended at
  // 1.25 and before the space key lets it go at 1.5. The later dumps leave time for it to come to
  // rest and for the turn to pass to the computer.
  auto dumps = scenario.Run(R"([
    {"t": 0.5, "press": "PrepareGame1PlayerMode"},
    {"t": 1.0, "key": "Down", "seconds": 0.25},
    {"t": 1.4, "dump": "held"},
    {"t": 1.5, "key": "space"},
    {"t": 1.6, "dump": "dropped"},
    {"t": 5.0, "dump": "landed"},
    {"t": 9.0, "dump": "computer"},
    {"t": 9.1, "quit": true}
  ])");
  const json* held = test::FindDump(dumps, "held");
  const json* dropped = test::FindDump(dumps, "dropped");
  const json* landed = test::FindDump(dumps, "landed");
  const json* computer = test::FindDump(dumps, "computer");
  // The pointers are checked together before use, since FindDump gives null for a dump that was
  // not taken.
  ASSERT_TRUE(held && dropped && landed && computer);
  ASSERT_EQ((*held)["currentPlayer"], "Player1");
  ASSERT_TRUE((*held)["dropGuide"].is_object()) << "the human holds a piece above the bin";
  const json& piece = (*held)["itemsInScene"][0];
  const json& guide = (*held)["dropGuide"];
  EXPECT_NEAR(guide["x"].get<double>(), piece["x"].get<double>(), 1e-4) << "straight down";
  // Height grows upwards, so the guide must lie more than one unit below the held piece.
  EXPECT_LT(guide["y"].get<double>(), piece["y"].get<double>() - 1.0) << "well below, on the bin's floor";
  EXPECT_TRUE((*dropped)["dropGuide"].is_null()) << "let go: no guide";

  const json& rest = (*landed)["itemsInScene"][0];
  // The tolerance is far wider than the 1e-4 above, because the piece has really fallen and
  // settled by now and may have shifted a little from the predicted spot.
  EXPECT_NEAR(rest["x"].get<double>(), guide["x"].get<double>(), 0.15);
  EXPECT_NEAR(rest["y"].get<double>(), guide["y"].get<double>(), 0.15) << "it came to lie where the guide was";

  EXPECT_EQ((*computer)["currentPlayer"], "Player2");
  EXPECT_TRUE((*computer)["dropGuide"].is_null()) << "the computer's piece gets no guide";
}

}  // namespace
}  // namespace bq

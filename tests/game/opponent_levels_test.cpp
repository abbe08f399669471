// The computer's three levels on small piles: normal is the search (the reference's point and
// angle), easy stays among the first free spots that need little turning and repeats with the
// same seed, hard leaves the pile flatter where the first free spot would leave it rough.
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Random.h"
#include "game/opponent_fixture.h"
#include "opponent/LevelSpots.h"
#include "opponent/PileSurface.h"
#include "opponent/PlacementGrid.h"
#include "opponent/PlacementSearch.h"

namespace bq {
namespace {

using test::OpponentWorld;

constexpr int MASK = 1 << 6;

PlacementRequest Request(Vec2 halfExtents) {
  PlacementRequest request;
  request.halfExtents = halfExtents;
  return request;
}

// The first `count` grid points free at some angle from 0 to `maxAngle`, each with its smallest
// such angle, found with one world query per point and angle.
std::vector<std::pair<Vec2, float>> FirstFreeSpots(OpponentWorld& scene, Vec2 half, int count, float maxAngle) {
  std::vector<std::pair<Vec2, float>> spots;
  PlacementGrid grid;
  for (int candidate = 0; candidate < PlacementGrid::MAX_CANDIDATES && static_cast<int>(spots.size()) < count;
       ++candidate) {
    Vec2 point{grid.x(), grid.y()};
    for (int turn = 0; static_cast<float>(turn) * ANGLE_STEP_DEGREES <= maxAngle; ++turn) {
      float angle = static_cast<float>(turn) * ANGLE_STEP_DEGREES;
      if (scene.physics->OverlapBox(point, half * 2.0f, angle, MASK) == nullptr) {
        spots.emplace_back(point, angle);
        break;
      }
    }
    grid.Advance();
  }
  return spots;
}

// A bin with a few boxes on its floor: the lowest rows have some free spots, not all.
void BuildLumpyPile(OpponentWorld& scene) {
  test::AddBin(scene);
  scene.AddBox({-0.7f, -1.2f}, {0.3f, 0.3f}, 15);
  scene.AddBox({-0.1f, -1.25f}, {0.4f, 0.2f});
  scene.AddCircle({0.5f, -1.2f}, 0.15f);
}

TEST(ComputerLevels, NormalTakesTheReferenceSearchsPointAndAngle) {
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    std::mt19937 random(seed);
    OpponentWorld scene(seed);
    test::AddRandomPile(scene, random, 40, 1.0f);
    test::AddBin(scene);
    Vec2 size{0.3f, 0.5f};
    Placement reference = FindPlacementReference(scene.world, Request(size * 0.5f));
    ASSERT_TRUE(reference.found) << seed;
    GameObject& marker = scene.AddMarker();
    GameObject& piece = scene.AddPiece({0, 40}, size);
    AIPlayer2& ai = scene.AddOpponent();
    ai.level = ComputerLevel::Normal;
    ai.Play({ItemStruct{.item = Ref<GameObject>(&piece)}});
    EXPECT_EQ(marker.transform().position().xy(), reference.point) << seed;
    EXPECT_FLOAT_EQ(piece.transform().rotation(), reference.angle) << seed;
  }
}

TEST(ComputerLevels, EasyStaysAmongTheFirstFreeSpotsWithLittleTurningAndRepeatsWithItsSeed) {
  OpponentWorld scene;
  BuildLumpyPile(scene);
  Vec2 half{0.12f, 0.2f};
  std::vector<std::pair<Vec2, float>> allowed = FirstFreeSpots(scene, half, EASY_CHOICES, EASY_MAX_ANGLE);
  ASSERT_EQ(static_cast<int>(allowed.size()), EASY_CHOICES);
  std::set<std::pair<float, float>> chosen;
  for (std::uint64_t seed = 1; seed <= 30; ++seed) {
    Random random(seed);
    Placement spot = ChooseEasySpot(scene.world, Request(half), random);
    ASSERT_TRUE(spot.found);
    bool among = false;
    for (const auto& [point, angle] : allowed) among = among || (point == spot.point && angle == spot.angle);
    EXPECT_TRUE(among) << "seed " << seed << ": (" << spot.point.x << ", " << spot.point.y << ") at " << spot.angle;
    EXPECT_LE(spot.angle, EASY_MAX_ANGLE);
    chosen.insert({spot.point.x, spot.point.y});

    Random again(seed);
    Placement repeated = ChooseEasySpot(scene.world, Request(half), again);
    EXPECT_EQ(repeated.point, spot.point) << seed;
    EXPECT_EQ(repeated.angle, spot.angle) << seed;
  }
  // The seeded noise: not always the same spot.
  EXPECT_GE(chosen.size(), 3u);
}

TEST(ComputerLevels, EasyWhereNothingFitsWithLittleTurningTakesTheNormalSpot) {
  // Thin pillars between the grid's columns, up past the grid's top: a stick fits between two of
  // them only standing upright (90 degrees), nowhere with little turning.
  OpponentWorld scene;
  for (int column = 0; column <= 18; ++column) {
    scene.AddBox({-0.9f + 0.1f * static_cast<float>(column), 14.25f}, {0.03f, 31.5f});
  }
  Vec2 half{0.6f, 0.02f};
  Random random(4);
  Placement easy = ChooseEasySpot(scene.world, Request(half), random);
  Placement normal = FindPlacementReference(scene.world, Request(half));
  ASSERT_TRUE(normal.found);
  ASSERT_GT(normal.angle, EASY_MAX_ANGLE) << "the pile is meant to need a large turn";
  EXPECT_EQ(easy.point, normal.point);
  EXPECT_EQ(easy.angle, normal.angle);
}

// The floor of the bin on the left, lowest; on the right a shelf 0.3 higher with a notch the
// piece's width, as deep as the piece is tall. The first free spot lies on the low floor by the
// left wall, where the piece stands up from the flat floor; in the notch it closes the shelf.
void BuildShelfWithNotch(OpponentWorld& scene) {
  test::AddBin(scene);
  // Shelf from x -0.1 to 0.95, top at -1.05, but for the notch from 0.28 to 0.64 (top -1.25).
  scene.AddBox({0.09f, -1.2f}, {0.38f, 0.3f});
  scene.AddBox({0.795f, -1.2f}, {0.31f, 0.3f});
  scene.AddBox({0.46f, -1.3f}, {0.36f, 0.1f});
}

TEST(ComputerLevels, HardFillsTheNotchThatLeavesThePileFlatWhereNormalStandsOnTheFloor) {
  OpponentWorld scene;
  BuildShelfWithNotch(scene);
  Vec2 half{0.15f, 0.1f};
  Placement normal = FindPlacement(scene.world, Request(half));
  Placement hard = ChooseHardSpot(scene.world, Request(half), 5.0f);
  ASSERT_TRUE(normal.found);
  ASSERT_TRUE(hard.found);
  EXPECT_LT(normal.point.x, -0.1f) << "normal takes the low floor on the left";
  EXPECT_GT(hard.point.x, 0.3f) << "hard fills the notch: (" << hard.point.x << ", " << hard.point.y << ")";
  EXPECT_LT(hard.point.x, 0.64f);
  EXPECT_EQ(std::fmod(hard.angle, 180.0f), 0.0f) << "lying flat in the notch";
  // The box where hard lays it is free, as the search requires.
  EXPECT_EQ(scene.physics->OverlapBox(hard.point, half * 2.0f, hard.angle, MASK), nullptr);

  // And the pile it leaves is flatter than the one the first free spot leaves.
  PileSurface pile = PileSurface::Measure(scene.world, MASK, 0.85f, -1.34f, 5.0f);
  PileSurface afterNormal = pile;
  afterNormal.AddBox(normal.point, half * 2.0f, normal.angle);
  PileSurface afterHard = pile;
  afterHard.AddBox(hard.point, half * 2.0f, hard.angle);
  EXPECT_LT(afterHard.Roughness(), afterNormal.Roughness());
  EXPECT_GT(afterHard.WidestFlat(0.04f), afterNormal.WidestFlat(0.04f));
}

// The height of the pile's column nearest to x.
float HeightNear(const PileSurface& pile, float x) {
  const auto& heights = pile.heights();
  std::size_t best = 0;
  for (std::size_t index = 0; index < heights.size(); ++index) {
    if (std::abs(pile.ColumnX(static_cast<int>(index)) - x) < std::abs(pile.ColumnX(static_cast<int>(best)) - x)) {
      best = index;
    }
  }
  return heights[best];
}

TEST(PileSurface, ColumnsTakeTheHighestPointOfWhatLiesOverThemAndLeaveOutWhatIsAboveTheCeiling) {
  OpponentWorld scene;
  scene.AddBox({-0.5f, -1.0f}, {0.2f, 0.4f});    // top -0.8 over x -0.6..-0.4
  scene.AddCircle({0.3f, -1.0f}, 0.1f);          // top -0.9 at x 0.3
  scene.AddBox({0.6f, 0.0f}, {0.3f, 0.3f}, 45);  // a diamond: its top corner at 0.212 over x 0.6
  scene.AddBox({0.0f, 3.0f}, {2.0f, 0.2f});      // above the ceiling: left out
  PileSurface pile = PileSurface::Measure(scene.world, MASK, 0.85f, -1.3f, 2.5f);
  auto heightAt = [&pile](float x) { return HeightNear(pile, x); };
  EXPECT_NEAR(heightAt(-0.5f), -0.8f, 1e-3f);
  EXPECT_NEAR(heightAt(0.3f), -0.9f, 1e-3f);
  EXPECT_NEAR(heightAt(0.6f), 0.3f * std::sqrt(2.0f) / 2, 0.01f);
  EXPECT_NEAR(heightAt(0.0f), -1.3f, 1e-6f) << "nothing there but the floor";
  EXPECT_NEAR(pile.Top(), 0.3f * std::sqrt(2.0f) / 2, 0.01f);
}

// A tall pile measured under a high ceiling, where the top of each column lies at a different
// depth: a tower on the left up to 6.1; a long stick leaning from y 15 on the left down to y 1 on
// the right, whose box reaches far up while its edge over the right columns is low; a block under
// its low end, higher there than the stick; and nothing over the columns by the right wall down to
// the floor. Each column must have the top of what lies over it, however deep that is.
TEST(PileSurface, EveryColumnHasItsTopHoweverDeepItLiesUnderAHighCeiling) {
  OpponentWorld scene;
  scene.AddBox({-0.6f, 2.35f}, {0.4f, 7.5f});  // the tower: x -0.8..-0.4, top 6.1
  // The stick, from (-0.3, 15) to (0.5, 1): over x = 0.45 its top is about 2.2.
  float rise = 14.0f;
  float run = 0.8f;
  scene.AddBox({0.1f, 8.0f}, {std::sqrt(rise * rise + run * run), 0.04f}, -std::atan2(rise, run) / DEG_TO_RAD);
  scene.AddBox({0.45f, 1.3f}, {0.1f, 3.4f});  // the block under its end: x 0.4..0.5, top 3.0
  const float floor = -1.34f;
  PileSurface pile = PileSurface::Measure(scene.world, MASK, 0.85f, floor, 20.0f);
  auto heightAt = [&pile](float x) { return HeightNear(pile, x); };
  struct Case {
    float x;
    float top;
    float tolerance;
  };
  for (const Case& c :
       {Case{-0.6f, 6.1f, 1e-3f}, Case{0.45f, 3.0f, 1e-3f}, Case{0.7f, floor, 0.0f}, Case{0.85f, floor, 0.0f}}) {
    EXPECT_NEAR(heightAt(c.x), c.top, c.tolerance) << "x " << c.x;
  }
  EXPECT_GT(heightAt(-0.25f), 13.0f) << "the stick's high end";
  EXPECT_NEAR(pile.Top(), 15.0f, 0.05f);
}

TEST(PileSurface, TheLowestRestIsTheLowestPlaceWhereAPieceOfTheWidthSitsOnItsHighestColumn) {
  // Columns 0.05 apart: a notch two columns wide between shoulders of height 1.
  PileSurface notch(0.0f, {1, 1, 0, 0, 1, 1, 0.5f, 0.5f, 0.5f});
  struct Case {
    float width;
    float rest;
  };
  for (const Case& c : {Case{0.05f, 0}, Case{0.1f, 0}, Case{0.15f, 0.5f}, Case{0.2f, 1}, Case{5.0f, 1}}) {
    EXPECT_FLOAT_EQ(notch.LowestRest(c.width), c.rest) << "width " << c.width;
  }
}

// Looking one piece ahead: of two spots for a narrow box, the one that leaves the next (wide)
// piece a place on the floor scores lower on that count; without a next piece nothing is added.
TEST(ComputerLevels, HardLookingAheadPrefersTheSpotThatLeavesTheNextPieceRoom) {
  PileSurface floor(-0.5f, std::vector<float>(21, 0.0f));  // x -0.5..0.5, flat at 0
  const Vec2 narrow{0.2f, 0.2f};
  const Vec2 wide{0.5f, 0.1f};
  HardWeights weights;
  HardScore middle = ScoreSpot(floor, {0.0f, 0.1f}, narrow, 0, weights, wide);
  HardScore side = ScoreSpot(floor, {-0.4f, 0.1f}, narrow, 0, weights, wide);
  EXPECT_NEAR(middle.nextRest, 0.2f, 1e-4f) << "the gaps beside a box in the middle are too narrow";
  EXPECT_NEAR(side.nextRest, 0.0f, 1e-4f) << "beside a box at the side the next piece lies on the floor";
  EXPECT_LT(side.score, middle.score);
  HardScore blind = ScoreSpot(floor, {0.0f, 0.1f}, narrow, 0, weights);
  EXPECT_EQ(blind.nextRest, 0.0f);
  EXPECT_NEAR(middle.score - blind.score, weights.nextRest * 0.2f, 1e-4f);
}

}  // namespace
}  // namespace bq

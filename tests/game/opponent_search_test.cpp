// The computer's placement search: the grid's order, the choice of point and angle on small piles,
// and the fast search agreeing with the plain one (one world query per candidate and angle) on
// every candidate of many random piles.
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/opponent_fixture.h"
#include "opponent/PlacementGrid.h"
#include "opponent/PlacementSearch.h"

namespace bq {
namespace {

using test::OpponentWorld;

constexpr int MASK = 1 << 6;

PlacementRequest Request(Vec2 halfExtents, int maxCandidates = 5000) {
  PlacementRequest request;
  request.halfExtents = halfExtents;
  request.maxCandidates = maxCandidates;
  return request;
}

// A one-point search at `point`: the grid starts at (-xRange, -yRange).
PlacementRequest AtPoint(Vec2 point, Vec2 halfExtents) {
  PlacementRequest request = Request(halfExtents, 1);
  request.xRange = -point.x;
  request.yRange = -point.y;
  return request;
}

void ExpectSame(const Placement& fast, const Placement& reference, const std::string& where) {
  EXPECT_EQ(fast.found, reference.found) << where;
  EXPECT_EQ(fast.point, reference.point) << where << " fast (" << fast.point.x << ", " << fast.point.y
                                         << ") reference (" << reference.point.x << ", " << reference.point.y << ")";
  EXPECT_EQ(fast.angle, reference.angle) << where;
  EXPECT_EQ(fast.candidatesTested, reference.candidatesTested) << where;
}

// ---- the grid -------------------------------------------------------------------------------

TEST(PlacementGrid, RowsHoldEighteenPointsEndingAtPlusPointEightFive) {
  PlacementGrid grid;
  EXPECT_EQ(grid.x(), -0.85f);
  EXPECT_EQ(grid.y(), -1.24f);
  float firstRowY = grid.y();
  std::vector<float> row;
  while (grid.y() == firstRowY) {
    row.push_back(grid.x());
    grid.Advance();
  }
  ASSERT_EQ(row.size(), 18u);
  for (std::size_t index = 0; index < row.size(); ++index) {
    EXPECT_NEAR(row[index], -0.85f + 0.1f * static_cast<float>(index), 1e-5f) << index;
  }
  // The 17th step lands a hair above +0.85 in single precision: that point is tested, then the row ends.
  EXPECT_GT(row.back(), 0.85f);
  EXPECT_EQ(grid.x(), -0.85f);
  EXPECT_NEAR(grid.y(), -1.14f, 1e-5f);
}

TEST(PlacementGrid, FiveThousandPointsReachRowTwoHundredSeventyEight) {
  PlacementGrid grid;
  for (int candidate = 1; candidate < PlacementGrid::MAX_CANDIDATES; ++candidate) grid.Advance();
  // 277 full rows of 18, then the 14th point of the next row.
  EXPECT_NEAR(grid.x(), -0.85f + 13 * 0.1f, 1e-4f);
  EXPECT_NEAR(grid.y(), -1.24f + 277 * 0.1f, 1e-3f);
  EXPECT_NEAR(grid.y(), 26.46f, 1e-3f);
}

// ---- choice of point and angle on small piles --------------------------------------------------

struct PileCase {
  std::string name;
  Vec2 halfExtents;
  std::function<void(OpponentWorld&)> build;
  Vec2 expectedPoint;
  float expectedAngle;
  int expectedCandidates;
};

class PlacementOnPiles : public ::testing::TestWithParam<PileCase> {};

TEST_P(PlacementOnPiles, BothSearchesPickTheExpectedPointAndAngle) {
  const PileCase& pile = GetParam();
  OpponentWorld scene;
  pile.build(scene);
  Placement reference = FindPlacementReference(scene.world, Request(pile.halfExtents));
  Placement fast = FindPlacement(scene.world, Request(pile.halfExtents));
  ASSERT_TRUE(reference.found);
  EXPECT_NEAR(reference.point.x, pile.expectedPoint.x, 1e-4f);
  EXPECT_NEAR(reference.point.y, pile.expectedPoint.y, 1e-4f);
  EXPECT_EQ(reference.angle, pile.expectedAngle);
  EXPECT_EQ(reference.candidatesTested, pile.expectedCandidates);
  ExpectSame(fast, reference, pile.name);
}

INSTANTIATE_TEST_SUITE_P(
    SearchOrder, PlacementOnPiles,
    ::testing::Values(
        PileCase{"EmptyBinFirstCandidateUnrotated", {0.2f, 0.15f}, [](OpponentWorld&) {}, {-0.85f, -1.24f}, 0, 1},
        // A small block near the top right corner of the upright box: turning the box by 10 degrees
        // swings that corner away, so 10 is chosen (20 would fit too).
        PileCase{"BlockedAtZeroFreeAtTen",
                 {0.1f, 0.5f},
                 [](OpponentWorld& scene) {
                   scene.AddBox({-0.77f, -0.76f}, {0.02f, 0.02f});
                 },
                 {-0.85f, -1.24f},
                 10,
                 1},
        // The left half of the lowest row is covered: the lowest row still wins over a point further left.
        PileCase{"LowestRowBeforeLeftmost",
                 {0.05f, 0.05f},
                 [](OpponentWorld& scene) {
                   scene.AddBox({-0.6f, -1.26f}, {0.58f, 0.08f});
                 },
                 {-0.25f, -1.24f},
                 0,
                 7},
        // Everything of the lowest row but +0.85 is covered: +0.85 is tested before the row ends.
        PileCase{"PlusPointEightFiveIsTested",
                 {0.05f, 0.05f},
                 [](OpponentWorld& scene) {
                   scene.AddBox({-0.36f, -1.26f}, {2.28f, 0.08f});
                 },
                 {0.85f, -1.24f},
                 0,
                 18},
        // The whole lowest row is covered: after +0.85 the search goes on at -0.85 one row up.
        PileCase{"RowChangeAfterPlusPointEightFive",
                 {0.05f, 0.05f},
                 [](OpponentWorld& scene) {
                   scene.AddBox({0, -1.26f}, {3.0f, 0.08f});
                 },
                 {-0.85f, -1.14f},
                 0,
                 19},
        // Colliders on other layers do not block; a trigger on the pieces' layer does.
        PileCase{"OtherLayersIgnored",
                 {0.05f, 0.05f},
                 [](OpponentWorld& scene) {
                   scene.AddBox({-0.85f, -1.24f}, {0.3f, 0.3f}, 0, 7);
                   scene.AddBox({-0.85f, -1.24f}, {0.3f, 0.3f}, 0, 0);
                 },
                 {-0.85f, -1.24f},
                 0,
                 1},
        // A rounded box off the query box's corner: 0.025 apart along each axis, but 0.035 apart
        // corner to corner, more than its rounding of 0.03, so it does not block.
        PileCase{"RoundedCornerNearMissIsFree",
                 {0.2f, 0.1f},
                 [](OpponentWorld& scene) {
                   scene.AddBox({-0.85f + 0.265f, -1.24f + 0.165f}, {0.08f, 0.08f}, 0, 6, false, 0.03f);
                 },
                 {-0.85f, -1.24f},
                 0,
                 1},
        PileCase{"TriggerOnPiecesLayerBlocks",
                 {0.05f, 0.05f},
                 [](OpponentWorld& scene) {
                   scene.AddBox({-0.85f, -1.24f}, {0.08f, 0.08f}, 0, 6, true);
                 },
                 {-0.75f, -1.24f},
                 0,
                 2}),
    [](const ::testing::TestParamInfo<PileCase>& info) { return info.param.name; });

TEST(PlacementSearch, BlockedAtZeroFreeAtTenIsWhatTheWorldQuerySees) {
  // Guards the pile of the case above: the world query itself must see the block at 0 degrees and
  // not at 10 or 20, or that case would not test the angle order.
  OpponentWorld scene;
  scene.AddBox({-0.77f, -0.76f}, {0.02f, 0.02f});
  Vec2 size{0.2f, 1.0f};
  EXPECT_NE(scene.physics->OverlapBox({-0.85f, -1.24f}, size, 0, MASK), nullptr);
  EXPECT_EQ(scene.physics->OverlapBox({-0.85f, -1.24f}, size, 10, MASK), nullptr);
  EXPECT_EQ(scene.physics->OverlapBox({-0.85f, -1.24f}, size, 20, MASK), nullptr);
}

TEST(PlacementSearch, EveryCandidateBlockedEndsAtTheLastCandidateWithoutAPlacement) {
  OpponentWorld scene;
  scene.AddBox({0, 12}, {4, 30});
  int calls = 0;
  Vec2 lastSeen;
  PlacementRequest request = Request({0.2f, 0.2f});
  request.onCandidate = [&](Vec2 point) {
    ++calls;
    lastSeen = point;
  };
  Placement fast = FindPlacement(scene.world, request);
  EXPECT_FALSE(fast.found);
  EXPECT_EQ(fast.candidatesTested, 5000);
  EXPECT_EQ(calls, 5000);
  EXPECT_EQ(fast.point, lastSeen);
  EXPECT_NEAR(fast.point.y, 26.46f, 1e-3f);
  calls = 0;
  Placement reference = FindPlacementReference(scene.world, request);
  EXPECT_EQ(calls, 5000);
  ExpectSame(fast, reference, "all blocked");
}

TEST(PlacementSearch, BoxWithoutAreaFindsNothingSoTheFirstCandidateIsFree) {
  OpponentWorld scene;
  scene.AddBox({0, 0}, {4, 4});
  Placement fast = FindPlacement(scene.world, Request({0, 0}));
  Placement reference = FindPlacementReference(scene.world, Request({0, 0}));
  EXPECT_TRUE(fast.found);
  EXPECT_EQ(fast.candidatesTested, 1);
  ExpectSame(fast, reference, "no area");
}

// ---- touching edges ------------------------------------------------------------------------------

// Obstacles whose edges meet the query box at the first candidate exactly, or a hair away: both
// searches must take the same side of every one of them.
TEST(PlacementSearch, TouchingEdgesAreDecidedAlikeByBothSearches) {
  const Vec2 half{0.2f, 0.1f};
  const Vec2 first{-0.85f, -1.24f};
  for (float gap : {-1e-4f, -1e-6f, 0.0f, 1e-6f, 1e-5f, 1e-4f}) {
    for (int side = 0; side < 4; ++side) {
      OpponentWorld scene;
      Vec2 size{0.1f, 0.1f};
      Vec2 at = first;
      if (side == 0) at.x += half.x + size.x * 0.5f + gap;
      if (side == 1) at.x -= half.x + size.x * 0.5f + gap;
      if (side == 2) at.y += half.y + size.y * 0.5f + gap;
      if (side == 3) at.y -= half.y + size.y * 0.5f + gap;
      scene.AddBox(at, size);
      // A rounded box whose rounding just meets the query box's top right corner region.
      scene.AddBox({first.x + half.x + 0.06f + gap, first.y - half.y - 0.06f - gap}, {0.08f, 0.08f}, 0, 6, false,
                   0.02f);
      // A circle touching the box's corner region too.
      scene.AddCircle({first.x + half.x + 0.05f + gap, first.y + half.y + 0.05f + gap}, 0.05f);
      std::string where = "gap " + std::to_string(gap) + " side " + std::to_string(side);
      ExpectSame(FindPlacement(scene.world, AtPoint(first, half)),
                 FindPlacementReference(scene.world, AtPoint(first, half)), where);
      ExpectSame(FindPlacement(scene.world, Request(half, 200)),
                 FindPlacementReference(scene.world, Request(half, 200)), where);
    }
  }
}

// ---- a walk narrowed by its chooser ----------------------------------------------------------------

// A plan that depends on the point alone: whole rows passed over, the others tried at a scattered
// set of angles, and the walk ended at the first point of a row high up.
CandidatePlan ScatteredPlan(Vec2 point, float stopAtY) {
  CandidatePlan plan;
  int row = static_cast<int>(std::lround((point.y + 1.24f) / 0.1f));
  int column = static_cast<int>(std::lround((point.x + 0.85f) / 0.1f));
  if (point.y > stopAtY) {
    plan.stop = true;
  } else if (row % 3 == 1) {
    plan.angles = 0;
  } else {
    std::uint64_t mixed = (static_cast<std::uint64_t>(row) * 0x9e3779b97f4a7c15ull) ^
                          (static_cast<std::uint64_t>(column) * 0xbf58476d1ce4e5b9ull);
    plan.angles = (mixed ^ (mixed >> 29)) & ALL_ANGLES;
  }
  return plan;
}

// What the narrowed walk tells is what the whole walk tells, less what the plan leaves out; it ends
// where the plan says, without a placement.
TEST(PlacementSearch, ANarrowedWalkTellsTheFreeAnglesOfTheWholeWalkThatItWasAskedFor) {
  std::size_t told = 0;
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    std::mt19937 random(seed);
    OpponentWorld scene(seed);
    test::AddRandomPile(scene, random, 45, 0.8f);
    test::AddBin(scene);
    std::uniform_real_distribution<float> extent(0.04f, 0.35f);
    Vec2 half{extent(random), extent(random)};
    const float stopAtY = 1.8f;
    using Told = std::vector<std::pair<Vec2, float>>;
    Told whole;
    Told narrowed;
    WalkFreeSpots(scene.world, Request(half, 18 * 40), [&](Vec2 point, float angle) {
      if (point.y > stopAtY) return FreeSpotStep::Stop;
      CandidatePlan plan = ScatteredPlan(point, stopAtY);
      if (((plan.angles >> static_cast<int>(angle / ANGLE_STEP_DEGREES)) & 1U) != 0) whole.emplace_back(point, angle);
      return FreeSpotStep::NextAngle;
    });
    Placement ended = WalkFreeSpots(
        scene.world, Request(half, 18 * 40), [stopAtY](Vec2 point) { return ScatteredPlan(point, stopAtY); },
        [&](Vec2 point, float angle) {
          narrowed.emplace_back(point, angle);
          return FreeSpotStep::NextAngle;
        });
    std::string where = "seed " + std::to_string(seed);
    ASSERT_EQ(narrowed.size(), whole.size()) << where;
    for (std::size_t index = 0; index < whole.size(); ++index) {
      EXPECT_EQ(narrowed[index].first, whole[index].first) << where << " spot " << index;
      EXPECT_EQ(narrowed[index].second, whole[index].second) << where << " spot " << index;
    }
    EXPECT_FALSE(ended.found) << where;
    EXPECT_GT(ended.point.y, stopAtY) << where;
    EXPECT_LT(ended.point.y, stopAtY + 0.1f) << where << ": the walk ends at the first point past the line";
    EXPECT_EQ(ended.point.x, -0.85f) << where;
    told += whole.size();
  }
  // The piles leave room: walks that told nothing would test nothing.
  EXPECT_GT(told, 500u);
}

// ---- fast against reference on random piles -------------------------------------------------------

TEST(PlacementSearch, FastSearchAgreesWithReferenceOnRandomPiles) {
  for (std::uint32_t seed = 1; seed <= 60; ++seed) {
    std::mt19937 random(seed);
    OpponentWorld scene(seed);
    std::uniform_int_distribution<int> count(5, 90);
    std::uniform_real_distribution<float> top(-0.5f, 3.5f);
    test::AddRandomPile(scene, random, count(random), top(random));
    if (seed % 3 == 0) test::AddBin(scene);
    std::uniform_real_distribution<float> extent(0.04f, 0.45f);
    Vec2 half{extent(random), extent(random)};
    Placement reference = FindPlacementReference(scene.world, Request(half));
    Placement fast = FindPlacement(scene.world, Request(half));
    ExpectSame(fast, reference, "seed " + std::to_string(seed));
  }
}

// Every single candidate, not just the winner: one-point searches at many points of random piles,
// grid points and points in between.
TEST(PlacementSearch, FastSearchAgreesWithReferenceOnEveryPoint) {
  for (std::uint32_t seed = 100; seed < 112; ++seed) {
    std::mt19937 random(seed);
    OpponentWorld scene(seed);
    test::AddRandomPile(scene, random, 70, 2.0f);
    test::AddBin(scene);
    std::uniform_real_distribution<float> extent(0.04f, 0.45f);
    std::uniform_real_distribution<float> x(-1.0f, 1.0f);
    std::uniform_real_distribution<float> y(-1.3f, 2.5f);
    Vec2 half{extent(random), extent(random)};
    int blocked = 0;
    int free = 0;
    for (int sample = 0; sample < 400; ++sample) {
      Vec2 point = sample % 2 == 0 ? Vec2{x(random), y(random)}
                                   : Vec2{-0.85f + 0.1f * static_cast<float>(sample % 18),
                                          -1.24f + 0.1f * static_cast<float>((sample / 18) % 30)};
      Placement reference = FindPlacementReference(scene.world, AtPoint(point, half));
      Placement fast = FindPlacement(scene.world, AtPoint(point, half));
      ExpectSame(fast, reference, "seed " + std::to_string(seed) + " sample " + std::to_string(sample));
      (reference.found ? free : blocked) += 1;
    }
    // The piles are meant to give both outcomes; a pile that blocks nothing tests nothing.
    EXPECT_GT(blocked, 0) << seed;
    EXPECT_GT(free, 0) << seed;
  }
}

}  // namespace
}  // namespace bq

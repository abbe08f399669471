#include "opponent/LevelSpots.h"

#include <cmath>
#include <optional>
#include <vector>

#include "engine/Random.h"
#include "engine/World.h"
#include "opponent/PileSurface.h"
#include "opponent/PlacementGrid.h"

namespace bq {
namespace {

constexpr float HALF_TURN = 180;
constexpr float FLAT_TOLERANCE = 0.04f;
// The surface is measured inside the walls: the grid's own width.
constexpr float FLOOR_BELOW_GRID = 0.1f;

struct Spot {
  Vec2 point;
  float angle = 0;
};

}  // namespace

Placement ChooseEasySpot(World& world, const PlacementRequest& request, Random& random) {
  std::vector<Spot> spots;
  // The first free spot heard is the normal choice (the walk tells a candidate's smallest free
  // angle first): kept for a pile where nothing fits with little turning.
  std::optional<Spot> firstFree;
  Placement walked = WalkFreeSpots(world, request, [&spots, &firstFree](Vec2 point, float angle) {
    if (!firstFree) firstFree = Spot{point, angle};
    if (angle > EASY_MAX_ANGLE) return FreeSpotStep::NextPoint;
    spots.push_back({point, angle});
    return static_cast<int>(spots.size()) >= EASY_CHOICES ? FreeSpotStep::Stop : FreeSpotStep::NextPoint;
  });
  if (spots.empty()) {
    if (!firstFree) return walked;
    spots.push_back(*firstFree);
  }
  const Spot& chosen = spots[static_cast<std::size_t>(random.Range(0, static_cast<int>(spots.size())))];
  walked.found = true;
  walked.point = chosen.point;
  walked.angle = chosen.angle;
  return walked;
}

namespace {

// ScoreSpot with the surface after the move laid in `after`, whose storage is reused from spot to
// spot (the scoring of a choice then allocates nothing).
HardScore ScoreSpotOn(const PileSurface& pile, PileSurface& after, Vec2 point, Vec2 size, float angle,
                      const HardWeights& weights, std::optional<Vec2> nextSize) {
  after = pile;
  after.AddBox(point, size, angle);
  float radians = angle * DEG_TO_RAD;
  float halfHeight = 0.5f * (std::abs(std::sin(radians)) * size.x + std::abs(std::cos(radians)) * size.y);
  HardScore score;
  score.top = after.Top();
  score.pieceTop = point.y + halfHeight;
  score.roughness = after.Roughness();
  score.flatWidth = after.WidestFlat(FLAT_TOLERANCE);
  // The next piece lies most steadily on its longer side: its narrower extent stands up.
  if (nextSize) score.nextRest = after.LowestRest(std::max(nextSize->x, nextSize->y));
  score.score = weights.top * score.top + weights.pieceTop * score.pieceTop + weights.roughness * score.roughness -
                weights.flatWidth * score.flatWidth + weights.nextRest * score.nextRest;
  return score;
}

}  // namespace

HardScore ScoreSpot(const PileSurface& pile, Vec2 point, Vec2 size, float angle, const HardWeights& weights,
                    std::optional<Vec2> nextSize) {
  PileSurface after = pile;
  return ScoreSpotOn(pile, after, point, size, angle, weights, nextSize);
}

Placement ChooseHardSpot(World& world, const PlacementRequest& request, float ceiling,
                         std::optional<Vec2> nextHalfExtents, const HardWeights& weights) {
  constexpr int COLUMNS = 64;  // more than a row holds
  constexpr int TURNS = static_cast<int>(HALF_TURN / ANGLE_STEP_DEGREES);
  // The turns from 0 to 170 degrees: the box at 180 and on is the same box again.
  constexpr AngleSet DISTINCT_TURNS = (AngleSet{1} << TURNS) - 1;
  // Per column, the turns whose lowest free spot is still to be found: only those are tried, so
  // the walk through the band passes over what could no longer become a spot.
  std::vector<AngleSet> unseen(COLUMNS, DISTINCT_TURNS);
  std::vector<Spot> spots;
  bool anyFree = false;
  float firstFreeY = 0;
  auto columnOf = [&request](Vec2 point) {
    return static_cast<int>(std::lround((point.x + request.xRange) / PlacementGrid::STEP));
  };
  auto planAt = [&](Vec2 point) {
    CandidatePlan plan;
    plan.angles = DISTINCT_TURNS;
    if (!anyFree) return plan;
    if (point.y > firstFreeY + HARD_BAND) {
      plan.stop = true;
      return plan;
    }
    int index = columnOf(point);
    plan.angles = index >= 0 && index < COLUMNS ? unseen[static_cast<std::size_t>(index)] : 0;
    return plan;
  };
  Placement walked = WalkFreeSpots(world, request, planAt, [&](Vec2 point, float angle) {
    if (!anyFree) {
      anyFree = true;
      firstFreeY = point.y;
    }
    int index = columnOf(point);
    int turn = static_cast<int>(angle / ANGLE_STEP_DEGREES);
    if (index >= 0 && index < COLUMNS && turn >= 0 && turn < TURNS) {
      AngleSet bit = AngleSet{1} << turn;
      AngleSet& open = unseen[static_cast<std::size_t>(index)];
      if ((open & bit) != 0) {
        open &= ~bit;
        spots.push_back({point, angle});
      }
    }
    return FreeSpotStep::NextAngle;
  });
  if (spots.empty()) return walked;

  PileSurface pile = PileSurface::Measure(world, request.layerMask, std::abs(request.xRange),
                                          -request.yRange - FLOOR_BELOW_GRID, ceiling);
  Vec2 size = request.halfExtents * 2.0f;
  std::optional<Vec2> nextSize;
  if (nextHalfExtents) nextSize = *nextHalfExtents * 2.0f;
  PileSurface after = pile;
  const Spot* best = nullptr;
  float bestScore = 0;
  for (const Spot& spot : spots) {
    float score = ScoreSpotOn(pile, after, spot.point, size, spot.angle, weights, nextSize).score;
    if (best == nullptr || score < bestScore) {
      best = &spot;
      bestScore = score;
    }
  }
  walked.found = true;
  walked.point = best->point;
  walked.angle = best->angle;
  return walked;
}

}  // namespace bq

// The placement search, in its plain form (the definition) and in the game's fast form.
//
// The fast form decides every candidate and angle as the world query would, but settles most of
// them without the exact test, and only where the answer cannot differ:
//   - shapes are collected from the broad phase once for a band of rows, kept per row when their
//     broad-phase box meets the band the row's boxes can reach at any angle, and per candidate
//     when it meets the candidate's reach: a superset of what any of the candidate's 37 world
//     queries can find;
//   - a shape that comes within the box's inscribed circle (less a margin) overlaps the box at
//     every angle, so the candidate is blocked without testing its angles;
//   - a shape farther than the box's circumscribed circle (plus a margin) can meet the box at no
//     angle, so it is left out;
//   - what remains is looked at angle by angle, the shape that blocked the last angle first: a
//     quick separating-axis or circle test settles clear overlaps and clear gaps, and only
//     shapes within a margin of touching the box get the world query's own exact test.
// The margins (1 mm) are far above float rounding and far below anything the grid resolves, so
// the two forms agree on every candidate, not just on the winner.
#include "opponent/PlacementSearch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "opponent/PieceQueries.h"
#include "opponent/PlacementGrid.h"
#include "opponent/QuickBoxContact.h"

namespace bq {
namespace {

constexpr float MARGIN = 1e-3f;
// Slack on the reach of a candidate's boxes, for the rounding of the query box's AABB.
constexpr float REACH_PAD = 0.01f;
// One broad query collects the shapes for the rows of a band this much taller than one row's.
constexpr float CHUNK_HEIGHT = 1.6f;

float AngleAt(int angleIndex) { return static_cast<float>(angleIndex) * ANGLE_STEP_DEGREES; }

bool Contains(const Aabb& outer, const Aabb& inner) {
  return outer.lower.x <= inner.lower.x && outer.lower.y <= inner.lower.y && inner.upper.x <= outer.upper.x &&
         inner.upper.y <= outer.upper.y;
}

Aabb Around(Vec2 center, float halfWidth, float halfHeight) {
  return {{center.x - halfWidth, center.y - halfHeight}, {center.x + halfWidth, center.y + halfHeight}};
}

struct AngleAxes {
  Vec2 axisX;
  Vec2 axisY;
};

bool Tries(AngleSet angles, int angleIndex) { return ((angles >> angleIndex) & 1U) != 0; }

// Every candidate, every angle: what FindPlacement's callers get unless they narrow it.
struct EveryAngle {
  CandidatePlan operator()(Vec2) const { return {}; }
};

template <class PlanAt, class OnFree>
Placement WalkReference(World& world, const PlacementRequest& request, PlanAt&& planAt, OnFree&& onFree) {
  Placement result;
  PlacementGrid grid(request.xRange, request.yRange);
  Vec2 size = request.halfExtents * 2.0f;
  for (int candidate = 0; candidate < request.maxCandidates; ++candidate) {
    Vec2 point{grid.x(), grid.y()};
    if (request.onCandidate) request.onCandidate(point);
    result.point = point;
    result.candidatesTested = candidate + 1;
    CandidatePlan plan = planAt(point);
    if (plan.stop) return result;
    for (int angleIndex = 0; angleIndex < ANGLE_COUNT; ++angleIndex) {
      if (!Tries(plan.angles, angleIndex)) continue;
      if (!AnyColliderInBox(world, point, size, AngleAt(angleIndex), request.layerMask)) {
        FreeSpotStep step = onFree(point, AngleAt(angleIndex));
        if (step == FreeSpotStep::Take || step == FreeSpotStep::Stop) {
          result.found = step == FreeSpotStep::Take;
          result.angle = AngleAt(angleIndex);
          return result;
        }
        if (step == FreeSpotStep::NextPoint) break;
      }
    }
    grid.Advance();
  }
  return result;
}

}  // namespace

Placement FindPlacementReference(World& world, const PlacementRequest& request) {
  return WalkReference(world, request, EveryAngle{}, [](Vec2, float) { return FreeSpotStep::Take; });
}

namespace {

// The fast walk over the grid, in its order of preference. `onFree(point, angle)` hears each free
// angle of a candidate, smallest first, and says where the walk goes on; FindPlacement takes the
// first, other choosers look at more. The verdict is the only thing the caller changes: the
// candidates and angles are decided as the world query decides them.
template <class PlanAt, class OnFree>
Placement WalkFast(World& world, const PlacementRequest& request, PlanAt&& planAt, OnFree&& onFree) {
  Vec2 size = request.halfExtents * 2.0f;
  float halfX = size.x * 0.5f;
  float halfY = size.y * 0.5f;
  float inscribed = std::min(halfX, halfY);
  float circumscribed = std::sqrt(halfX * halfX + halfY * halfY);
  // No box of a candidate, at any angle, reaches beyond this (its AABB included).
  float reach = circumscribed + REACH_PAD;

  // A box with no area finds nothing in the world query, so the first candidate is free at once;
  // and the whole method rests on every query box lying within the reach. Otherwise (never for a
  // sane box) the plain search decides.
  std::array<AngleAxes, ANGLE_COUNT> axes;
  for (int angleIndex = 0; angleIndex < ANGLE_COUNT; ++angleIndex) {
    QueryBox box = QueryBox::Make({0, 0}, size, AngleAt(angleIndex));
    if (!box.valid() || !Contains(Around({0, 0}, reach - MARGIN, reach - MARGIN), box.aabb())) {
      return WalkReference(world, request, planAt, onFree);
    }
    float radians = AngleAt(angleIndex) * DEG_TO_RAD;
    axes[static_cast<std::size_t>(angleIndex)] = {{std::cos(radians), std::sin(radians)},
                                                  {-std::sin(radians), std::cos(radians)}};
  }

  Placement result;
  PlacementGrid grid(request.xRange, request.yRange);
  float bandLeft = std::min(-request.xRange, request.xRange) - reach;
  float bandRight = std::max(-request.xRange, request.xRange) + PlacementGrid::STEP + reach;

  std::vector<NearShape> chunkShapes;  // every shape the boxes of the chunk's rows can reach
  Aabb chunk;
  bool haveChunk = false;
  std::vector<const NearShape*> rowShapes;
  float rowY = 0;
  bool haveRow = false;
  std::vector<const NearShape*> near;  // the row's shapes this candidate's boxes may meet

  for (int candidate = 0; candidate < request.maxCandidates; ++candidate) {
    Vec2 point{grid.x(), grid.y()};
    if (request.onCandidate) request.onCandidate(point);
    result.point = point;
    result.candidatesTested = candidate + 1;
    CandidatePlan plan = planAt(point);
    if (plan.stop) return result;
    if (plan.angles == 0) {
      grid.Advance();
      continue;
    }
    Vec2 at = point;

    if (!haveRow || point.y != rowY) {
      Aabb band{{bandLeft, point.y - reach}, {bandRight, point.y + reach}};
      if (!haveChunk || !Contains(chunk, band)) {
        chunk = band;
        chunk.upper.y = band.upper.y + CHUNK_HEIGHT;
        chunkShapes.clear();
        CollectNearShapes(world, chunk, request.layerMask, chunkShapes);
        haveChunk = true;
      }
      // The row keeps what the world's broad phase would give for its band.
      rowShapes.clear();
      for (const NearShape& shape : chunkShapes) {
        if (AabbsOverlap(band, shape.broadAabb())) rowShapes.push_back(&shape);
      }
      rowY = point.y;
      haveRow = true;
    }

    Aabb reachBox = Around(at, reach, reach);
    near.clear();
    bool blockedAtEveryAngle = false;
    for (std::size_t index = 0; index < rowShapes.size(); ++index) {
      const NearShape& shape = *rowShapes[index];
      if (!AabbsOverlap(reachBox, shape.broadAabb())) continue;
      // In core distances: within the inscribed circle (less a margin) the shape meets the box at
      // every angle; beyond the circumscribed circle (plus a margin) at none.
      ShapeReach where = shape.ClassifyCore(at, inscribed - MARGIN + shape.geometricRadius(),
                                            circumscribed + MARGIN + shape.geometricRadius());
      if (where == ShapeReach::Within) {
        blockedAtEveryAngle = true;
        // The next candidate is most likely blocked by the same shape: look at it first.
        if (index != 0) std::swap(rowShapes[index], rowShapes[0]);
        break;
      }
      if (where == ShapeReach::Between) near.push_back(rowShapes[index]);
    }
    if (blockedAtEveryAngle) {
      grid.Advance();
      continue;
    }

    for (int angleIndex = 0; angleIndex < ANGLE_COUNT; ++angleIndex) {
      if (!Tries(plan.angles, angleIndex)) continue;
      const AngleAxes& turned = axes[static_cast<std::size_t>(angleIndex)];
      OrientedBox quick{at, turned.axisX, turned.axisY, halfX, halfY};
      bool blocked = false;
      bool haveExactBox = false;
      QueryBox exactBox;
      for (std::size_t index = 0; index < near.size() && !blocked; ++index) {
        const NearShape& shape = *near[index];
        BoxContact contact = QuickBoxContact(quick, shape.outline(), shape.geometricRadius(), MARGIN);
        if (contact == BoxContact::Unsure) {
          if (!haveExactBox) {
            exactBox = QueryBox::Make(point, size, AngleAt(angleIndex));
            haveExactBox = true;
          }
          contact = shape.Overlaps(exactBox) ? BoxContact::Overlap : BoxContact::Apart;
        }
        if (contact == BoxContact::Overlap) {
          blocked = true;
          if (index != 0) std::swap(near[index], near[0]);
        }
      }
      if (!blocked) {
        FreeSpotStep step = onFree(point, AngleAt(angleIndex));
        if (step == FreeSpotStep::Take || step == FreeSpotStep::Stop) {
          result.found = step == FreeSpotStep::Take;
          result.angle = AngleAt(angleIndex);
          return result;
        }
        if (step == FreeSpotStep::NextPoint) break;
      }
    }
    grid.Advance();
  }
  return result;
}

}  // namespace

Placement FindPlacement(World& world, const PlacementRequest& request) {
  return WalkFast(world, request, EveryAngle{}, [](Vec2, float) { return FreeSpotStep::Take; });
}

Placement WalkFreeSpots(World& world, const PlacementRequest& request,
                        const std::function<FreeSpotStep(Vec2 point, float angle)>& onFree) {
  return WalkFast(world, request, EveryAngle{}, onFree);
}

Placement WalkFreeSpots(World& world, const PlacementRequest& request,
                        const std::function<CandidatePlan(Vec2 point)>& planAt,
                        const std::function<FreeSpotStep(Vec2 point, float angle)>& onFree) {
  return WalkFast(world, request, planAt, onFree);
}

}  // namespace bq

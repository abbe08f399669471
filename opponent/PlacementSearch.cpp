// The placement search, in its plain form (the definition) and in the game's fast form.
//
// The fast form settles most candidates without the exact box test, and only where the answer
// cannot differ:
//   - shapes are collected once per grid row from the broad phase (every shape whose broad-phase
//     box meets the band the row's boxes can reach, at any angle), and per candidate only those
//     whose broad-phase box meets the candidate's reach are kept: a superset of what any of the
//     candidate's 37 world queries can find;
//   - a shape that comes within the box's inscribed circle (less a margin) overlaps the box at
//     every angle, so the candidate is blocked without testing its angles;
//   - a shape farther than the box's circumscribed circle (and a margin) can meet the box at no
//     angle, so it is left out;
//   - what remains is tested angle by angle with the world query's own per-shape test, the shape
//     that blocked the last angle first.
// The margins (1 mm) are far above float rounding and far below anything the grid resolves, so
// the two forms agree on every candidate, not just on the winner.
#include "opponent/PlacementSearch.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <box2d/b2_shape.h>

#include "opponent/PieceQueries.h"
#include "opponent/PlacementGrid.h"
#include "opponent/ShapeDistance.h"

namespace bq {
namespace {

constexpr int ANGLE_COUNT = static_cast<int>(LAST_ANGLE_DEGREES / ANGLE_STEP_DEGREES) + 1;  // 37
constexpr float MARGIN = 1e-3f;
// Slack on the reach of a candidate's boxes, for the rounding of the query box's AABB.
constexpr float REACH_PAD = 0.01f;

float AngleAt(int angleIndex) { return static_cast<float>(angleIndex) * ANGLE_STEP_DEGREES; }

bool Contains(const b2AABB& outer, const b2AABB& inner) {
  return outer.lowerBound.x <= inner.lowerBound.x && outer.lowerBound.y <= inner.lowerBound.y &&
         inner.upperBound.x <= outer.upperBound.x && inner.upperBound.y <= outer.upperBound.y;
}

b2AABB Around(b2Vec2 center, float halfWidth, float halfHeight) {
  b2AABB box;
  box.lowerBound = {center.x - halfWidth, center.y - halfHeight};
  box.upperBound = {center.x + halfWidth, center.y + halfHeight};
  return box;
}

}  // namespace

Placement FindPlacementReference(World& world, const PlacementRequest& request) {
  Placement result;
  PlacementGrid grid(request.xRange, request.yRange);
  Vec2 size = request.halfExtents * 2.0f;
  for (int candidate = 0; candidate < request.maxCandidates; ++candidate) {
    Vec2 point{grid.x(), grid.y()};
    if (request.onCandidate) request.onCandidate(point);
    result.point = point;
    result.candidatesTested = candidate + 1;
    for (int angleIndex = 0; angleIndex < ANGLE_COUNT; ++angleIndex) {
      if (!AnyColliderInBox(world, point, size, AngleAt(angleIndex), request.layerMask)) {
        result.found = true;
        result.angle = AngleAt(angleIndex);
        return result;
      }
    }
    grid.Advance();
  }
  return result;
}

Placement FindPlacement(World& world, const PlacementRequest& request) {
  Placement result;
  PlacementGrid grid(request.xRange, request.yRange);
  Vec2 size = request.halfExtents * 2.0f;
  float halfX = std::abs(request.halfExtents.x);
  float halfY = std::abs(request.halfExtents.y);
  float inscribed = std::min(halfX, halfY);
  float circumscribed = std::sqrt(halfX * halfX + halfY * halfY);
  // No box of a candidate, at any angle, reaches beyond this (its AABB included).
  float reach = circumscribed + REACH_PAD;
  float farthest = circumscribed + MARGIN;
  if (!MakeQueryBox({0, 0}, size, 0).valid) {
    // A box with no area finds nothing: the first candidate is free at once, as for the world query.
    return FindPlacementReference(world, request);
  }

  std::vector<NearShape> rowShapes;
  std::vector<NearShape> near;
  float rowY = 0;
  bool haveRow = false;

  for (int candidate = 0; candidate < request.maxCandidates; ++candidate) {
    Vec2 point{grid.x(), grid.y()};
    if (request.onCandidate) request.onCandidate(point);
    result.point = point;
    result.candidatesTested = candidate + 1;
    b2Vec2 at{point.x, point.y};

    if (!haveRow || point.y != rowY) {
      // One broad query for the whole row: the band every box of the row can reach.
      rowShapes.clear();
      b2AABB band;
      band.lowerBound = {std::min(-request.xRange, request.xRange) - reach, point.y - reach};
      band.upperBound = {std::max(-request.xRange, request.xRange) + PlacementGrid::STEP + reach, point.y + reach};
      CollectNearShapes(world, band, request.layerMask, rowShapes);
      rowY = point.y;
      haveRow = true;
    }

    b2AABB reachBox = Around(at, reach, reach);
    near.clear();
    bool blockedAtEveryAngle = false;
    for (std::size_t index = 0; index < rowShapes.size(); ++index) {
      const NearShape& shape = rowShapes[index];
      if (!b2TestOverlap(reachBox, shape.broadAabb)) continue;
      float distance =
          DistanceToShapeCore(at, *shape.shape, shape.childIndex, shape.transform) - shape.geometricRadius;
      if (distance < inscribed - MARGIN) {
        blockedAtEveryAngle = true;
        // The next candidate is most likely blocked by the same shape: look at it first.
        if (index != 0) std::swap(rowShapes[index], rowShapes[0]);
        break;
      }
      if (distance > farthest) continue;
      near.push_back(shape);
    }
    if (blockedAtEveryAngle) {
      grid.Advance();
      continue;
    }

    for (int angleIndex = 0; angleIndex < ANGLE_COUNT; ++angleIndex) {
      float angle = AngleAt(angleIndex);
      bool blocked = false;
      QueryBox box = MakeQueryBox(point, size, angle);
      if (!Contains(reachBox, box.aabb)) {
        // Cannot happen with a sane box; should it, ask the world rather than guess.
        blocked = AnyColliderInBox(world, point, size, angle, request.layerMask);
      } else {
        for (std::size_t index = 0; index < near.size(); ++index) {
          if (Overlaps(box, near[index])) {
            blocked = true;
            if (index != 0) std::swap(near[index], near[0]);
            break;
          }
        }
      }
      if (!blocked) {
        result.found = true;
        result.angle = angle;
        return result;
      }
    }
    grid.Advance();
  }
  return result;
}

}  // namespace bq

#pragma once
// The computer's placement search: the first point of the candidate grid (PlacementGrid) and the
// smallest angle (0, 10, ..., 360 degrees) at which a box of the piece's size, centred on the
// point and turned by the angle, overlaps no collider on the pieces' layer.
//
// Two implementations give the same answer to the last bit:
//   FindPlacementReference  one world box query per candidate and angle (up to 5000 x 37); kept
//                           as the definition of the answer, for tests and the benchmark;
//   FindPlacement           the game's: one broad query per candidate collects the colliders
//                           near it, then only the angles that need it are tested exactly,
//                           against only those colliders, with the very test the world query runs.
// WalkFreeSpots is the fast form's walk for choosers that look at more than the first free spot;
// a chooser may narrow it to the candidates and angles it still needs.
// All run on the main thread, inside one call, and change nothing but what onCandidate does.
#include <cstdint>
#include <functional>

#include "engine/Math.h"

namespace bq {

class World;

struct PlacementRequest {
  Vec2 halfExtents;      // the query box is 2 * halfExtents, at every angle
  float xRange = 0.85f;  // the grid spans x from -xRange to +xRange
  float yRange = 1.24f;  // the lowest row lies at y = -yRange
  int maxCandidates = 5000;
  int layerMask = 1 << 6;  // the pieces' layer alone
  // Called with each candidate point before its angles are tried (the "test" marker follows it).
  std::function<void(Vec2)> onCandidate;
};

struct Placement {
  bool found = false;
  Vec2 point;       // the chosen point; when none was free, the last candidate tested
  float angle = 0;  // degrees, a multiple of 10 from 0 to 360
  int candidatesTested = 0;
};

constexpr float ANGLE_STEP_DEGREES = 10;
constexpr float LAST_ANGLE_DEGREES = 360;  // repeats 0: 37 angles at most
constexpr int ANGLE_COUNT = static_cast<int>(LAST_ANGLE_DEGREES / ANGLE_STEP_DEGREES) + 1;

// A set of a candidate's angles: bit i stands for the angle i * ANGLE_STEP_DEGREES.
using AngleSet = std::uint64_t;
constexpr AngleSet ALL_ANGLES = (AngleSet{1} << ANGLE_COUNT) - 1;

Placement FindPlacementReference(World& world, const PlacementRequest& request);
Placement FindPlacement(World& world, const PlacementRequest& request);

// Where a walk over the free spots goes on after one: take this spot (the walk ends with it as
// the placement), look at the candidate's next free angle, go to the next candidate, or end
// without a placement.
enum class FreeSpotStep { Take, NextAngle, NextPoint, Stop };

// The fast search's walk, in the same order, telling `onFree` each free angle of each candidate
// (smallest angle first) until it takes one or stops. FindPlacement is this walk taking the first.
Placement WalkFreeSpots(World& world, const PlacementRequest& request,
                        const std::function<FreeSpotStep(Vec2 point, float angle)>& onFree);

// What a chooser wants of the walk at a candidate, asked before anything there is tested: the
// angles to try (the others are neither tested nor told; none passes the candidate over), or the
// end of the walk, without a placement, at this candidate.
struct CandidatePlan {
  AngleSet angles = ALL_ANGLES;
  bool stop = false;
};

// The same walk for a chooser that needs only some angles of some candidates: what it passes
// over costs nothing, and what it tries is decided as above.
Placement WalkFreeSpots(World& world, const PlacementRequest& request,
                        const std::function<CandidatePlan(Vec2 point)>& planAt,
                        const std::function<FreeSpotStep(Vec2 point, float angle)>& onFree);

}  // namespace bq

#pragma once
// The spot choices of the easy and hard computer (the normal one is FindPlacement). Both walk the
// same free spots as the search, in its order, and choose among more than the first.
#include <optional>

#include "opponent/PlacementSearch.h"

namespace bq {

class Random;
class World;

// Easy: the first few free spots at which the piece needs little turning (the smallest free
// angle of each, EASY_MAX_ANGLE at most), one of them drawn from `random`. Where no spot fits
// with so little turning, the normal choice.
constexpr int EASY_CHOICES = 5;
constexpr float EASY_MAX_ANGLE = 30;
Placement ChooseEasySpot(World& world, const PlacementRequest& request, Random& random);

// Hard: for each column of the grid and each distinct turn of the box (0 to 170 degrees; 180 and
// on repeat them, and are not tried), the lowest free spot, in the rows up to HARD_BAND above the
// first free one;
// each scored by the pile it leaves (the box laid at the spot on the pile's surface): the top
// height, the piece's own top, the roughness of the surface and the width of its flattest part.
// The lowest score wins, ties to the earlier spot in the search's order. What lies at or above
// `ceiling` (the piece itself, waiting at the spawn point) is not part of the pile. With the next
// piece known (`nextHalfExtents`, its box unturned), hard looks one piece ahead: it also scores
// how low the next piece could then rest, laid on its longer side.
constexpr float HARD_BAND = 0.8f;
struct HardWeights {
  float top = 1.0f;         // per unit of the pile's top height
  float pieceTop = 0.6f;    // per unit of the piece's own top
  float roughness = 0.12f;  // per unit of summed steps between columns
  float flatWidth = 0.25f;  // reward per unit of the widest flat run
  float nextRest = 0.5f;    // per unit of the lowest height the next piece can rest at
};
struct HardScore {
  float score = 0;
  float top = 0;
  float pieceTop = 0;
  float roughness = 0;
  float flatWidth = 0;
  float nextRest = 0;
};
Placement ChooseHardSpot(World& world, const PlacementRequest& request, float ceiling,
                         std::optional<Vec2> nextHalfExtents = std::nullopt, const HardWeights& weights = {});
// The score of laying a box at a spot on the given pile (lower is better); `nextSize`, the next
// piece's box, adds how low it could rest after.
class PileSurface;
HardScore ScoreSpot(const PileSurface& pile, Vec2 point, Vec2 size, float angle, const HardWeights& weights,
                    std::optional<Vec2> nextSize = std::nullopt);

}  // namespace bq

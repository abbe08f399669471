#pragma once
// Splitting a simple polygon into convex pieces of at most `maxPoints` points (ear clipping, then
// merging neighbouring pieces while they stay convex). Pure geometry, no Box2D.
#include <string>
#include <vector>

#include "engine/Math.h"

namespace bq {

struct ConvexSplitResult {
  std::vector<std::vector<Vec2>> pieces;  // counter-clockwise
  std::string error;                      // set when the path was rejected
};

// Drops repeated and collinear points, then splits. Rejects paths with fewer than 3 distinct
// points, no area, or crossing edges.
ConvexSplitResult SplitIntoConvex(const std::vector<Vec2>& path, int maxPoints = 8);

// Whether the counter-clockwise polygon turns left (or goes straight) at every corner.
bool IsConvex(const std::vector<Vec2>& polygon);

}  // namespace bq

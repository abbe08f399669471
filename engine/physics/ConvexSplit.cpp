/*
 * Turns a closed outline into convex pieces with a limited number of points. SplitIntoConvex
 * cleans the outline, rejects what it cannot split, makes it counter-clockwise, then either keeps
 * it whole or cuts it into triangles and joins neighbours again. The work is done in double
 * precision on one point array; pieces are lists of indices into it, so a shared edge is found by
 * comparing integers. The order of steps matters, because the cutting and convexity helpers expect
 * counter-clockwise points without repeats or crossings.
 */
#include "engine/physics/ConvexSplit.h"

#include <algorithm>
#include <cmath>

namespace bq {
namespace {

struct P {
  double x;
  double y;
};

// Twice the signed area of triangle o, a, b: positive for a left turn, negative for a right turn,
// 0 when flat. (0,0), (1,0), (0,1) gives 1.
double Cross(P o, P a, P b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }
double Length(P a, P b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Collinear within a tolerance relative to the edge lengths (so it works at any scale).
bool Straight(P a, P b, P c) {
  double cross = Cross(a, b, c);
  // Cross divided by both lengths is the sine of the turn, so this limits an angle, not a
  // distance. A fold straight back passes too: (0,0), (2,0), (1,0) has cross 0, so spikes are
  // removed.
  return std::abs(cross) <= 1e-7 * Length(a, b) * Length(b, c);
}

double SignedArea(const std::vector<P>& polygon) {
  // Shoelace sum, positive for counter-clockwise order: the unit square starting at (0,0) adds 0,
  // 1, 1 and 0, halved to 1.
  double area = 0;
  for (std::size_t index = 0; index < polygon.size(); ++index) {
    const P& a = polygon[index];
    const P& b = polygon[(index + 1) % polygon.size()];
    area += a.x * b.y - b.x * a.y;
  }
  return area * 0.5;
}

// Removes one point, then scans again from the start, because the removal gives its neighbours a
// new corner to judge. A closing point equal to the first is caught as well, since the index
// wraps. May leave fewer than 3 points, which the caller must check.
void DropRepeatedAndStraight(std::vector<P>& polygon) {
  bool changed = true;
  while (changed && polygon.size() >= 3) {
    changed = false;
    for (std::size_t index = 0; index < polygon.size() && polygon.size() >= 3; ++index) {
      std::size_t count = polygon.size();
      const P& previous = polygon[(index + count - 1) % count];
      const P& current = polygon[index];
      const P& next = polygon[(index + 1) % count];
      if (Length(previous, current) < 1e-6 || Straight(previous, current, next)) {
        polygon.erase(polygon.begin() + static_cast<std::ptrdiff_t>(index));
        changed = true;
        break;
      }
    }
  }
}

// Only a bounding box test, so p must already be known to lie on the line through a and b.
bool OnSegment(P a, P b, P p) {
  return std::min(a.x, b.x) - 1e-12 <= p.x && p.x <= std::max(a.x, b.x) + 1e-12 && std::min(a.y, b.y) - 1e-12 <= p.y &&
         p.y <= std::max(a.y, b.y) + 1e-12;
}

bool SegmentsMeet(P a, P b, P c, P d) {
  double d1 = Cross(c, d, a);
  double d2 = Cross(c, d, b);
  double d3 = Cross(a, b, c);
  double d4 = Cross(a, b, d);
  // A true crossing: each segment's ends lie strictly on opposite sides of the other. (0,0)-(4,0)
  // against (2,-1)-(2,1) gives 4, -4, -4, 4.
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
  // A zero means an end lies on the other segment's line; touching there counts as meeting, so an
  // outline that touches itself is rejected.
  if (d1 == 0 && OnSegment(c, d, a)) return true;
  if (d2 == 0 && OnSegment(c, d, b)) return true;
  if (d3 == 0 && OnSegment(a, b, c)) return true;
  if (d4 == 0 && OnSegment(a, b, d)) return true;
  return false;
}

bool SelfIntersects(const std::vector<P>& polygon) {
  std::size_t count = polygon.size();
  for (std::size_t first = 0; first < count; ++first) {
    for (std::size_t second = first + 1; second < count; ++second) {
      // Neighbouring edges share a corner; that is no crossing.
      if (second == first + 1 || (first == 0 && second == count - 1)) continue;
      if (SegmentsMeet(polygon[first], polygon[(first + 1) % count], polygon[second], polygon[(second + 1) % count])) {
        return true;
      }
    }
  }
  return false;
}

bool ConvexIndices(const std::vector<P>& points, const std::vector<int>& polygon) {
  std::size_t count = polygon.size();
  for (std::size_t index = 0; index < count; ++index) {
    P a = points[polygon[(index + count - 1) % count]];
    P b = points[polygon[index]];
    P c = points[polygon[(index + 1) % count]];
    // Tiny right turns pass as rounding noise. A clockwise polygon fails at its corners, so the
    // order must be settled first.
    if (Cross(a, b, c) < -1e-7 * Length(a, b) * Length(b, c)) return false;
  }
  return true;
}

void DropStraightIndices(const std::vector<P>& points, std::vector<int>& polygon) {
  for (std::size_t index = 0; index < polygon.size() && polygon.size() > 3;) {
    std::size_t count = polygon.size();
    P a = points[polygon[(index + count - 1) % count]];
    P b = points[polygon[index]];
    P c = points[polygon[(index + 1) % count]];
    if (Straight(a, b, c)) {
      polygon.erase(polygon.begin() + static_cast<std::ptrdiff_t>(index));
      // The neighbours changed, so corners already passed may now be flat.
      index = 0;
    } else {
      ++index;
    }
  }
}

// Needs a, b, c counter-clockwise. Points on an edge count as inside, so a cut never runs through
// another corner.
bool InsideTriangle(P a, P b, P c, P p) { return Cross(a, b, p) >= 0 && Cross(b, c, p) >= 0 && Cross(c, a, p) >= 0; }

// Ear clipping of a simple counter-clockwise polygon; false when no ear can be found.
bool Triangulate(const std::vector<P>& points, std::vector<std::vector<int>>& triangles) {
  std::vector<int> remaining(points.size());
  for (std::size_t index = 0; index < points.size(); ++index) remaining[index] = static_cast<int>(index);
  // Each pass cuts off one corner and the last three points form the final triangle, so n points
  // give n - 2 triangles.
  while (remaining.size() > 3) {
    bool clipped = false;
    std::size_t count = remaining.size();
    for (std::size_t index = 0; index < count; ++index) {
      int previous = remaining[(index + count - 1) % count];
      int current = remaining[index];
      int next = remaining[(index + 1) % count];
      P a = points[previous];
      P b = points[current];
      P c = points[next];
      if (Cross(a, b, c) <= 0) continue;  // reflex or flat: not an ear
      bool empty = true;
      for (int other : remaining) {
        if (other == previous || other == current || other == next) continue;
        if (InsideTriangle(a, b, c, points[other])) {
          empty = false;
          break;
        }
      }
      if (!empty) continue;
      triangles.push_back({previous, current, next});
      remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(index));
      clipped = true;
      break;
    }
    if (!clipped) return false;
  }
  triangles.push_back(remaining);
  return true;
}

// Joins two pieces that share the edge u-v (u->v in `a`, v->u in `b`); empty when they do not.
std::vector<int> JoinAcrossSharedEdge(const std::vector<int>& a, const std::vector<int>& b) {
  for (std::size_t ia = 0; ia < a.size(); ++ia) {
    int u = a[ia];
    int v = a[(ia + 1) % a.size()];
    for (std::size_t ib = 0; ib < b.size(); ++ib) {
      if (b[ib] != v || b[(ib + 1) % b.size()] != u) continue;
      std::vector<int> joined;
      // For a = {0,1,2} and b = {0,2,3} the shared edge is 2->0: this loop adds 0, 1, 2 and the
      // next adds 3. Both ends of the edge are kept once.
      for (std::size_t k = 0; k < a.size(); ++k) joined.push_back(a[(ia + 1 + k) % a.size()]);  // v .. u
      for (std::size_t k = 2; k < b.size(); ++k) joined.push_back(b[(ib + k) % b.size()]);      // after u .. before v
      return joined;
    }
  }
  return {};
}

}  // namespace

bool IsConvex(const std::vector<Vec2>& polygon) {
  std::vector<P> points;
  for (Vec2 point : polygon) points.push_back({point.x, point.y});
  std::vector<int> indices(points.size());
  for (std::size_t index = 0; index < points.size(); ++index) indices[index] = static_cast<int>(index);
  return points.size() >= 3 && ConvexIndices(points, indices);
}

ConvexSplitResult SplitIntoConvex(const std::vector<Vec2>& path, int maxPoints) {
  ConvexSplitResult result;
  std::vector<P> points;
  points.reserve(path.size());
  for (Vec2 point : path) {
    // Checked first, since comparisons with NaN are false and would slip through the later tests.
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
      result.error = "a point is not a finite number";
      return result;
    }
    points.push_back({point.x, point.y});
  }
  // Must come before the crossing test: around a repeated point, two edges that are not neighbours
  // in the list would touch and look like a crossing.
  DropRepeatedAndStraight(points);
  if (points.size() < 3) {
    result.error = "fewer than 3 distinct corners";
    return result;
  }
  if (SelfIntersects(points)) {
    result.error = "the path crosses itself";
    return result;
  }
  double area = SignedArea(points);
  if (std::abs(area) < 1e-12) {
    result.error = "the path encloses no area";
    return result;
  }
  if (area < 0) std::reverse(points.begin(), points.end());

  std::vector<std::vector<int>> pieces;
  std::vector<int> whole(points.size());
  for (std::size_t index = 0; index < points.size(); ++index) whole[index] = static_cast<int>(index);
  // A convex outline with too many points is still cut up, to respect the limit.
  if (ConvexIndices(points, whole) && static_cast<int>(whole.size()) <= maxPoints) {
    pieces.push_back(whole);
  } else {
    if (!Triangulate(points, pieces)) {
      result.error = "the path could not be split into convex pieces";
      return result;
    }
    // Merge neighbours while the union stays convex and small enough.
    bool merged = true;
    // Every merge removes one piece, so this ends. An L of (0,0), (2,0), (2,1), (1,1), (1,2),
    // (0,2) becomes four triangles, then two four-point pieces; joining those would leave the
    // inner corner (1,1) turning right, so they stay apart.
    while (merged) {
      merged = false;
      for (std::size_t first = 0; first < pieces.size() && !merged; ++first) {
        for (std::size_t second = first + 1; second < pieces.size() && !merged; ++second) {
          std::vector<int> joined = JoinAcrossSharedEdge(pieces[first], pieces[second]);
          if (joined.empty()) continue;
          DropStraightIndices(points, joined);
          // The size is tested after flat corners are dropped, so they do not use up the limit.
          if (static_cast<int>(joined.size()) > maxPoints || !ConvexIndices(points, joined)) continue;
          pieces[first] = std::move(joined);
          pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(second));
          merged = true;
        }
      }
    }
  }
  for (const auto& piece : pieces) {
    std::vector<Vec2> polygon;
    for (int index : piece)
      polygon.push_back({static_cast<float>(points[index].x), static_cast<float>(points[index].y)});
    result.pieces.push_back(std::move(polygon));
  }
  return result;
}

}  // namespace bq

#include "opponent/PileSurface.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "engine/physics/ShapeQueries.h"
#include "opponent/PieceQueries.h"

namespace bq {
namespace {

// The first slice of the top-down measurement; each next one is twice as tall.
constexpr float FIRST_SLICE_HEIGHT = 0.5f;

// The edges of a convex polygon (8 corners at most), read once so that the highest point over
// each of many columns costs only the edges that span it.
class PolygonTops {
 public:
  PolygonTops(const Vec2* vertices, int count) : count_(count) {
    for (int index = 0; index < count; ++index) {
      Edge& edge = edges_[static_cast<std::size_t>(index)];
      edge.a = vertices[index];
      edge.b = vertices[(index + 1) % count];
      edge.low = std::min(edge.a.x, edge.b.x);
      edge.high = std::max(edge.a.x, edge.b.x);
    }
  }

  // The highest point of the polygon over `x`, or nothing when `x` is outside it.
  bool TopAt(float x, float& top) const {
    bool found = false;
    for (int index = 0; index < count_; ++index) {
      const Edge& edge = edges_[static_cast<std::size_t>(index)];
      if (x < edge.low || x > edge.high) continue;
      Vec2 a = edge.a;
      Vec2 b = edge.b;
      float y = edge.high - edge.low < 1e-6f ? std::max(a.y, b.y) : a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
      top = found ? std::max(top, y) : y;
      found = true;
    }
    return found;
  }

 private:
  struct Edge {
    Vec2 a;
    Vec2 b;
    float low = 0;
    float high = 0;
  };
  std::array<Edge, 8> edges_;
  int count_ = 0;
};

}  // namespace

void PileSurface::RaiseUnder(const NearShape& shape, float ceiling) {
  if (shape.broadAabb().lower.y >= ceiling) return;
  const ShapeOutline& outline = shape.outline();
  float radius = shape.geometricRadius();
  // Only the columns under the shape's broad-phase box can meet it.
  const Aabb& box = shape.broadAabb();
  int count = static_cast<int>(heights_.size());
  int first = std::max(0, static_cast<int>(std::floor((box.lower.x - firstX_) / COLUMN_STEP)));
  int last = std::min(count - 1, static_cast<int>(std::ceil((box.upper.x - firstX_) / COLUMN_STEP)));
  const bool polygon = outline.kind == ShapeOutline::Kind::Polygon;
  PolygonTops tops(outline.vertices, polygon ? std::min(outline.count, 8) : 0);
  for (int column = first; column <= last; ++column) {
    float x = ColumnX(column);
    float top = 0;
    bool over = false;
    switch (outline.kind) {
      case ShapeOutline::Kind::Circle: {
        float dx = x - outline.center.x;
        if (std::abs(dx) <= radius) {
          top = outline.center.y + std::sqrt(radius * radius - dx * dx);
          over = true;
        }
        break;
      }
      case ShapeOutline::Kind::Polygon:
        over = tops.TopAt(x, top);
        top += radius;
        break;
      case ShapeOutline::Kind::Other:
        over = x >= box.lower.x && x <= box.upper.x;
        top = box.upper.y;
        break;
    }
    if (over) {
      float& height = heights_[static_cast<std::size_t>(column)];
      height = std::max(height, std::min(top, ceiling));
    }
  }
}

PileSurface PileSurface::Measure(World& world, int layerMask, float halfWidth, float floor, float ceiling) {
  int count = static_cast<int>(std::floor(2 * halfWidth / COLUMN_STEP)) + 1;
  float firstX = -COLUMN_STEP * static_cast<float>(count - 1) / 2;
  PileSurface surface(firstX, std::vector<float>(static_cast<std::size_t>(count), floor));
  // Only the top of the pile counts, so it is looked for from the ceiling down, in slices that
  // grow as they go: a column is settled once it is as high as the slice's bottom, since every
  // shape not collected yet lies wholly below that (nothing reaches above its broad-phase box).
  // The slices share their edges and the broad phase counts touching boxes as meeting, so the
  // columns come out as one query over the whole height would give them, without visiting the
  // buried bulk of a tall pile.
  std::vector<NearShape> shapes;
  float sliceTop = ceiling;
  float sliceHeight = FIRST_SLICE_HEIGHT;
  while (true) {
    float sliceBottom = std::max(floor, sliceTop - sliceHeight);
    shapes.clear();
    CollectNearShapes(world, {{firstX, sliceBottom}, {-firstX, sliceTop}}, layerMask, shapes);
    for (const NearShape& shape : shapes) surface.RaiseUnder(shape, ceiling);
    if (sliceBottom <= floor) break;
    bool settled = std::all_of(surface.heights_.begin(), surface.heights_.end(),
                               [sliceBottom](float height) { return height >= sliceBottom; });
    if (settled) break;
    sliceTop = sliceBottom;
    sliceHeight *= 2;
  }
  return surface;
}

void PileSurface::AddBox(Vec2 center, Vec2 size, float angleDegrees) {
  Vec2 half = size * 0.5f;
  Vec2 corners[4] = {{-half.x, -half.y}, {half.x, -half.y}, {half.x, half.y}, {-half.x, half.y}};
  float left = std::numeric_limits<float>::infinity();
  float right = -left;
  for (Vec2& corner : corners) {
    corner = center + Rotate(corner, angleDegrees);
    left = std::min(left, corner.x);
    right = std::max(right, corner.x);
  }
  PolygonTops tops(corners, 4);
  // The box meets only the columns between its leftmost and rightmost corner; one column more on
  // each side covers the rounding of the index.
  if (heights_.empty() || !(left <= right)) return;
  int count = static_cast<int>(heights_.size());
  float firstIndex = std::floor((left - firstX_) / COLUMN_STEP) - 1;
  float lastIndex = std::ceil((right - firstX_) / COLUMN_STEP) + 1;
  if (lastIndex < 0 || firstIndex > static_cast<float>(count - 1)) return;
  int first = std::max(0, static_cast<int>(firstIndex));
  int last = std::min(count - 1, static_cast<int>(lastIndex));
  for (int column = first; column <= last; ++column) {
    float top = 0;
    if (tops.TopAt(ColumnX(column), top)) {
      float& height = heights_[static_cast<std::size_t>(column)];
      height = std::max(height, top);
    }
  }
}

float PileSurface::Top() const { return heights_.empty() ? 0 : *std::max_element(heights_.begin(), heights_.end()); }

float PileSurface::Roughness() const {
  float sum = 0;
  for (std::size_t column = 1; column < heights_.size(); ++column)
    sum += std::abs(heights_[column] - heights_[column - 1]);
  return sum;
}

float PileSurface::WidestFlat(float tolerance) const {
  int widest = heights_.empty() ? 0 : 1;
  int run = 1;
  for (std::size_t column = 1; column < heights_.size(); ++column) {
    run = std::abs(heights_[column] - heights_[column - 1]) < tolerance ? run + 1 : 1;
    widest = std::max(widest, run);
  }
  return COLUMN_STEP * static_cast<float>(widest);
}

float PileSurface::LowestRest(float width) const {
  if (heights_.empty()) return 0;
  auto span = static_cast<std::size_t>(std::max(1.0f, std::ceil(width / COLUMN_STEP)));
  span = std::min(span, heights_.size());
  // The window slides one column at a time; its highest column is looked for again only when
  // that column has just left it. Of equal columns the rightmost is kept, the one that stays in
  // the window longest (a flat stretch then costs no search at all).
  auto highestIn = [this, span](std::size_t first) {
    std::size_t highest = first;
    for (std::size_t column = first + 1; column < first + span; ++column) {
      if (heights_[column] >= heights_[highest]) highest = column;
    }
    return highest;
  };
  std::size_t highest = highestIn(0);
  float lowest = heights_[highest];
  for (std::size_t first = 1; first + span <= heights_.size(); ++first) {
    std::size_t entering = first + span - 1;
    if (highest < first) {
      highest = highestIn(first);
    } else if (heights_[entering] >= heights_[highest]) {
      highest = entering;
    }
    lowest = std::min(lowest, heights_[highest]);
  }
  return lowest;
}

}  // namespace bq

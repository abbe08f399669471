#pragma once
// The top of the pile inside the bin, as heights over evenly spaced columns: for each column the
// highest point of any collider on the layer mask there (the floor's height where nothing lies).
// Hard's scoring reads it and lays a candidate piece's box on a copy of it.
#include <vector>

#include "engine/Math.h"

namespace bq {

class NearShape;
class World;

class PileSurface {
 public:
  static constexpr float COLUMN_STEP = 0.05f;

  // Columns from -halfWidth to +halfWidth; what lies at or above `ceiling` (the piece waiting
  // for its turn) is left out; `floor` is the height of a column with nothing in it.
  static PileSurface Measure(World& world, int layerMask, float halfWidth, float floor, float ceiling);
  // A surface of given heights, for tests and the benchmark.
  PileSurface(float firstColumnX, std::vector<float> heights) : firstX_(firstColumnX), heights_(std::move(heights)) {}

  const std::vector<float>& heights() const { return heights_; }
  float ColumnX(int index) const { return firstX_ + COLUMN_STEP * static_cast<float>(index); }
  // Raises the columns under the box (centre, size, angle in degrees) to its top edge.
  void AddBox(Vec2 center, Vec2 size, float angleDegrees);

  float Top() const;
  // The sum of the steps between neighbouring columns: 0 for a flat pile.
  float Roughness() const;
  // The widest run of neighbouring columns whose heights differ by less than `tolerance` from
  // column to column, in world units.
  float WidestFlat(float tolerance) const;
  // The lowest height at which a flat-bottomed piece of `width` can rest on the surface: the
  // least, over every place along the surface, of the highest column under the piece.
  float LowestRest(float width) const;

 private:
  // Raises the columns under the shape to its top, up to `ceiling`; a shape whose box starts at
  // or above the ceiling is left out.
  void RaiseUnder(const NearShape& shape, float ceiling);

  float firstX_ = 0;
  std::vector<float> heights_;
};

}  // namespace bq

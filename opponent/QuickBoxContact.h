#pragma once
// A quick look at whether a turned box meets a shape, used by the fast placement search before
// the exact test: Overlap and Apart are certain (the shapes overlap, or are apart, by more than
// `margin`); anything closer is Unsure and goes to the exact test. Works on the world-space copy of
// the shape's core that the physics module collects with it (NearShape::outline).
#include "engine/Math.h"
#include "engine/physics/ShapeQueries.h"

namespace bq {

struct OrientedBox {
  Vec2 center;
  Vec2 axisX;  // unit, the box's x direction
  Vec2 axisY;  // unit, the box's y direction
  float halfX = 0;
  float halfY = 0;
};

enum class BoxContact { Overlap, Apart, Unsure };

// `radius` is the part of the shape's radius that counts as its surface (a circle's radius, a
// polygon's rounding).
BoxContact QuickBoxContact(const OrientedBox& box, const ShapeOutline& outline, float radius, float margin);

}  // namespace bq

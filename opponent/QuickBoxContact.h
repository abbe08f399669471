#pragma once
// A quick look at whether a turned box meets a shape, used by the fast placement search before
// the exact test: Overlap and Apart are certain (the shapes overlap, or are apart, by more than
// `margin`); anything closer is Unsure and goes to the exact test. Works on a world-space copy of
// the shape's core made once per search band.
#include <box2d/b2_math.h>

class b2Shape;

namespace bq {

struct ShapeOutline {
  enum class Kind { Circle, Polygon, Other } kind = Kind::Other;
  b2Vec2 center;        // circle
  int count = 0;        // polygon
  b2Vec2 vertices[8];   // polygon, world space, counter-clockwise
  b2Vec2 normals[8];    // polygon, world space
};

ShapeOutline MakeOutline(const b2Shape& shape, int childIndex, const b2Transform& transform);

struct OrientedBox {
  b2Vec2 center;
  b2Vec2 axisX;  // unit, the box's x direction
  b2Vec2 axisY;  // unit, the box's y direction
  float halfX = 0;
  float halfY = 0;
};

enum class BoxContact { Overlap, Apart, Unsure };

// `radius` is the part of the shape's radius that counts as its surface (a circle's radius, a
// polygon's rounding).
BoxContact QuickBoxContact(const OrientedBox& box, const ShapeOutline& outline, float radius, float margin);

}  // namespace bq

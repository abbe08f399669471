#include "opponent/QuickBoxContact.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace bq {

namespace {

// The distance from a point to the box (0 inside).
float PointBoxDistance(const OrientedBox& box, Vec2 point) {
  Vec2 offset = point - box.center;
  float alongX = std::abs(Vec2::Dot(offset, box.axisX)) - box.halfX;
  float alongY = std::abs(Vec2::Dot(offset, box.axisY)) - box.halfY;
  float outX = std::max(alongX, 0.0f);
  float outY = std::max(alongY, 0.0f);
  return std::sqrt(outX * outX + outY * outY);
}

// The largest gap between the box and a convex polygon over the box's axes and the polygon's edge
// normals: above 0 they are apart by at least that much; at or below 0 they overlap.
float Separation(const OrientedBox& box, const ShapeOutline& polygon) {
  float largest = -std::numeric_limits<float>::max();
  const Vec2 axes[2] = {box.axisX, box.axisY};
  const float halves[2] = {box.halfX, box.halfY};
  for (int which = 0; which < 2; ++which) {
    const Vec2& axis = axes[which];
    float half = halves[which];
    float low = std::numeric_limits<float>::max();
    float high = -std::numeric_limits<float>::max();
    for (int index = 0; index < polygon.count; ++index) {
      float projection = Vec2::Dot(polygon.vertices[index] - box.center, axis);
      low = std::min(low, projection);
      high = std::max(high, projection);
    }
    largest = std::max(largest, std::max(low - half, -half - high));
  }
  for (int index = 0; index < polygon.count; ++index) {
    const Vec2& normal = polygon.normals[index];
    float boxLow = Vec2::Dot(normal, box.center) - box.halfX * std::abs(Vec2::Dot(normal, box.axisX)) -
                   box.halfY * std::abs(Vec2::Dot(normal, box.axisY));
    largest = std::max(largest, boxLow - Vec2::Dot(normal, polygon.vertices[index]));
  }
  return largest;
}

}  // namespace

BoxContact QuickBoxContact(const OrientedBox& box, const ShapeOutline& outline, float radius, float margin) {
  switch (outline.kind) {
    case ShapeOutline::Kind::Circle: {
      float distance = PointBoxDistance(box, outline.center);
      if (distance < radius - margin) return BoxContact::Overlap;
      if (distance > radius + margin) return BoxContact::Apart;
      return BoxContact::Unsure;
    }
    case ShapeOutline::Kind::Polygon: {
      // The separation is only a lower bound of the distance when the two are apart, so a rounded
      // polygon is never called overlapping on its strength alone.
      float separation = Separation(box, outline);
      if (separation < -margin) return BoxContact::Overlap;
      if (separation > radius + margin) return BoxContact::Apart;
      return BoxContact::Unsure;
    }
    case ShapeOutline::Kind::Other: break;
  }
  return BoxContact::Unsure;
}

}  // namespace bq

/*
 * Clamps the radius to zero or more and hands the base class a single circle piece centred on the
 * offset.
 */
#include "engine/physics/CircleCollider2D.h"

#include <algorithm>

namespace bq {

void CircleCollider2D::SetRadius(float radius) {
  radius_ = std::max(0.0f, radius);
  ShapeChanged();
}

void CircleCollider2D::CollectShapes(std::vector<LocalShape>& out) const {
  LocalShape circle;
  circle.isCircle = true;
  circle.center = offset();
  circle.radius = radius_;
  out.push_back(circle);
}

}  // namespace bq

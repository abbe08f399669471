/*
 * Clamps size and edge radius to zero or more and emits the four corners counter-clockwise about
 * the offset: a 2 by 1 box at offset (0, 0) spans (-1, -0.5) to (1, 0.5).
 */
#include "engine/physics/BoxCollider2D.h"

#include <algorithm>

namespace bq {

void BoxCollider2D::SetSize(Vec2 size) {
  size_ = {std::max(0.0f, size.x), std::max(0.0f, size.y)};
  ShapeChanged();
}

void BoxCollider2D::SetEdgeRadius(float radius) {
  edgeRadius_ = std::max(0.0f, radius);
  ShapeChanged();
}

void BoxCollider2D::CollectShapes(std::vector<LocalShape>& out) const {
  Vec2 half = size_ * 0.5f;
  Vec2 center = offset();
  LocalShape box;
  box.radius = edgeRadius_;
  box.points = {center + Vec2{-half.x, -half.y}, center + Vec2{half.x, -half.y}, center + Vec2{half.x, half.y},
                center + Vec2{-half.x, half.y}};
  out.push_back(std::move(box));
}

}  // namespace bq

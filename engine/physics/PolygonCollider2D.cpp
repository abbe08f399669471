/*
 * Turns the collider's paths into convex local shapes. The setters replace paths, drop the cached
 * pieces and then report the change; the split is redone lazily when shapes are next collected.
 * The offset is added at that point, so the cached pieces stay free of it.
 */
#include "engine/physics/PolygonCollider2D.h"

#include <box2d/box2d.h>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/physics/ConvexSplit.h"

namespace bq {

void PolygonCollider2D::SetPath(int index, std::vector<Vec2> points) {
  if (index < 0) {
    Log::ErrorF("physics: PolygonCollider2D path index {} is negative", index);
    return;
  }
  // Setting index 3 on a collider without paths grows the list to four; paths 0 to 2 are then
  // empty.
  if (static_cast<std::size_t>(index) >= paths_.size()) paths_.resize(static_cast<std::size_t>(index) + 1);
  paths_[static_cast<std::size_t>(index)] = std::move(points);
  pieces_.reset();
  ShapeChanged();
}

void PolygonCollider2D::SetPaths(std::vector<std::vector<Vec2>> paths) {
  paths_ = std::move(paths);
  pieces_.reset();
  ShapeChanged();
}

void PolygonCollider2D::EnsurePieces() const {
  if (pieces_) return;
  // Filled before the loop, so even if no path can be split the cache counts as built and the
  // errors are not logged again on the next call.
  pieces_.emplace();
  for (std::size_t index = 0; index < paths_.size(); ++index) {
    ConvexSplitResult split = SplitIntoConvex(paths_[index], b2_maxPolygonVertices);
    if (!split.error.empty()) {
      Log::ErrorF("physics: PolygonCollider2D on '{}': path {} left out: {}", gameObject().name(), index, split.error);
      continue;
    }
    for (auto& piece : split.pieces) pieces_->push_back(std::move(piece));
  }
}

void PolygonCollider2D::CollectShapes(std::vector<LocalShape>& out) const {
  Vec2 shift = offset();
  // The box stands in for an empty list of paths, not for paths that were left out: those give no
  // shape.
  if (paths_.empty()) {
    LocalShape box;
    box.points = {shift + Vec2{-0.5f, -0.5f}, shift + Vec2{0.5f, -0.5f}, shift + Vec2{0.5f, 0.5f},
                  shift + Vec2{-0.5f, 0.5f}};
    out.push_back(std::move(box));
    return;
  }
  EnsurePieces();
  for (const auto& piece : *pieces_) {
    LocalShape shape;
    for (Vec2 point : piece) shape.points.push_back(point + shift);
    out.push_back(std::move(shape));
  }
}

}  // namespace bq

#pragma once
// PolygonCollider2D: one or more closed paths (local units, any winding). A path that is convex
// with at most 8 points is one Box2D polygon; a longer or concave simple path is split into
// convex pieces; a self-intersecting or degenerate path is left out with an [error] line.
// Without paths the collider is a 1 x 1 box.
#include <optional>

#include "engine/physics/Collider2D.h"

namespace bq {

class PolygonCollider2D final : public Collider2D {
 public:
  PolygonCollider2D() = default;
  explicit PolygonCollider2D(std::vector<std::vector<Vec2>> paths) : paths_(std::move(paths)) {}
  std::unique_ptr<Component> Clone() const override { return std::make_unique<PolygonCollider2D>(*this); }

  int pathCount() const { return static_cast<int>(paths_.size()); }
  const std::vector<Vec2>& GetPath(int index) const { return paths_.at(static_cast<std::size_t>(index)); }
  void SetPath(int index, std::vector<Vec2> points);
  void SetPaths(std::vector<std::vector<Vec2>> paths);

 protected:
  void CollectShapes(std::vector<LocalShape>& out) const override;
  std::string_view TypeName() const override { return "PolygonCollider2D"; }

 private:
  void EnsurePieces() const;

  std::vector<std::vector<Vec2>> paths_;
  // The convex pieces of the paths, worked out once per change of the paths.
  mutable std::optional<std::vector<std::vector<Vec2>>> pieces_;
};

}  // namespace bq

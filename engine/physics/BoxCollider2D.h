#pragma once
// BoxCollider2D: a box of `size` (local units) centred on the offset, optionally with rounded
// corners of `edgeRadius` (which makes the box that much larger on every side).
#include "engine/physics/Collider2D.h"

namespace bq {

class BoxCollider2D final : public Collider2D {
 public:
  BoxCollider2D() = default;
  explicit BoxCollider2D(Vec2 size) : size_(size) {}
  std::unique_ptr<Component> Clone() const override { return std::make_unique<BoxCollider2D>(*this); }

  Vec2 size() const { return size_; }
  void SetSize(Vec2 size);
  float edgeRadius() const { return edgeRadius_; }
  void SetEdgeRadius(float radius);

 protected:
  void CollectShapes(std::vector<LocalShape>& out) const override;
  std::string_view TypeName() const override { return "BoxCollider2D"; }

 private:
  Vec2 size_{1, 1};
  float edgeRadius_ = 0;
};

}  // namespace bq

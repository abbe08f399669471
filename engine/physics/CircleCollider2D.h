#pragma once
// CircleCollider2D: a circle of `radius` (local units) centred on the offset.
#include "engine/physics/Collider2D.h"

namespace bq {

class CircleCollider2D final : public Collider2D {
 public:
  CircleCollider2D() = default;
  explicit CircleCollider2D(float radius) : radius_(radius) {}
  std::unique_ptr<Component> Clone() const override { return std::make_unique<CircleCollider2D>(*this); }

  float radius() const { return radius_; }
  void SetRadius(float radius);

 protected:
  void CollectShapes(std::vector<LocalShape>& out) const override;
  std::string_view TypeName() const override { return "CircleCollider2D"; }

 private:
  float radius_ = 0.5f;
};

}  // namespace bq

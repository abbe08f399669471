#pragma once
// RigidCalmer: stops the residual motion of a piece. In every frame in which its object did not
// move (no physics step ran, or the piece hangs at the spawn point), the body's velocity and
// angular velocity are set to zero, so nothing drifts or spins in place.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"

namespace bq {

class Rigidbody2D;

class RigidCalmer : public ComponentOf<RigidCalmer> {
 public:
  // Squared distance below which the position counts as unchanged (equal within 1e-5).
  static constexpr float STILL_SQUARED_DISTANCE = 9.9999994e-11f;

  Ref<Rigidbody2D> rigidbody;
  Vec3 savePos;  // world units: the position at the last frame in which the object moved

  void Start() override;
  void Update() override;
};

}  // namespace bq

#pragma once
// RigidCalmer: stops the residual motion of a piece. In every frame in which its object did not
// move although physics ran (a piece resting in the pile, a piece hanging at the spawn point),
// the body's velocity and angular velocity are set to zero, so nothing drifts or spins in place.
//
// A frame in which no physics step ran is skipped: nothing could have moved in it, and stopping
// the bodies there would brake every falling piece once every few frames whenever the frame rate
// is above the physics rate (at 60 frames and 50 steps a second, every sixth frame), so that
// pieces would sink through the air at a fraction of their speed.
#include <cstdint>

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
  void RemapReferences(const CloneMap& map) override { rigidbody = map.Map(rigidbody); }

 private:
  std::int64_t stepsSeen_ = -1;  // the world's physics step count at the last frame looked at
};

}  // namespace bq

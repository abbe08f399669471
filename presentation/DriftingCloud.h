#pragma once
// DriftingCloud: moves its object along x at `speed` world units per second of scaled game time
// (so it stands still while a match is paused) and wraps it round: once the whole cloud has left
// one side of the main camera's view it comes back in from beyond the other side, at the same
// height. `halfWidth` is half the cloud's width in world units. Without a main camera it wraps
// at x = +-DEFAULT_HALF_VIEW. With the player's reduced motion (core/Accessibility.h) it stands still
// where it is, and drifts on from there once the setting is off.
#include "engine/Component.h"

namespace bq {

class DriftingCloud : public ComponentOf<DriftingCloud> {
 public:
  static constexpr float DEFAULT_HALF_VIEW = 2.8125f;

  float speed = 0.05f;
  float halfWidth = 0.5f;

  void Update() override;
};

}  // namespace bq

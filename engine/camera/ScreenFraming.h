#pragma once
// ScreenFraming: a framing stage that keeps the follow target at a set place on the screen.
//
// All places and zones are fractions of the screen (0..1 across its width or height, origin at
// the bottom-left). The target's wanted place is (screenX, screenY); around it lie
//   - the dead zone (deadZoneWidth x deadZoneHeight): while the target stays inside it the rig
//     does not move;
//   - the soft zone (softZoneWidth x softZoneHeight, at least as large as the dead zone): a
//     target between the dead zone's edge and the soft zone's edge is brought back to the dead
//     zone's edge gently, over about `xDamping` / `yDamping` seconds;
//   - beyond the soft zone the rig moves at once, so the target is never seen outside it.
// The rig stands `cameraDistance` in front of the target (z = target z - cameraDistance).
// The defaults are those of a fresh stage: target centred, no dead zone, soft zone 0.8 x 0.8,
// one second of damping.
#include "engine/camera/FramingStage.h"

namespace bq {

class ScreenFraming final : public FramingStageOf<ScreenFraming> {
 public:
  float screenX = 0.5f;
  float screenY = 0.5f;
  float deadZoneWidth = 0;
  float deadZoneHeight = 0;
  float softZoneWidth = 0.8f;
  float softZoneHeight = 0.8f;
  // Seconds in which the rig covers 99% of the way back to the dead zone's edge (0: at once).
  float xDamping = 1;
  float yDamping = 1;
  float cameraDistance = 10;

  Vec3 Place(const FramingFrame& frame) const override;

  // The share of a remaining distance covered in `deltaTime` with the damping time `damping`.
  static float DampedShare(float damping, float deltaTime);
  // One axis: `offset` is the target's distance from its wanted place (fraction of the screen);
  // returns how far (fraction of the screen) the view moves towards it.
  static float AxisCorrection(float offset, float deadZone, float softZone, float damping, float deltaTime);
};

}  // namespace bq

#include "engine/camera/ScreenFraming.h"

#include <algorithm>
#include <cmath>

namespace bq {

float ScreenFraming::DampedShare(float damping, float deltaTime) {
  if (damping <= 0) return 1;
  if (deltaTime <= 0) return 0;
  // 1% of the way is left after `damping` seconds, whatever the frame rate.
  return 1.0f - std::pow(0.01f, deltaTime / damping);
}

float ScreenFraming::AxisCorrection(float offset, float deadZone, float softZone, float damping, float deltaTime) {
  float deadHalf = std::max(deadZone, 0.0f) * 0.5f;
  float softHalf = std::max(softZone, deadZone) * 0.5f;
  float distance = std::abs(offset);
  if (distance <= deadHalf) return 0;
  float direction = offset > 0 ? 1.0f : -1.0f;
  // Beyond the soft zone's edge the view jumps; the stretch within the soft zone is damped.
  float hard = std::max(distance - softHalf, 0.0f);
  float soft = std::min(distance, softHalf) - deadHalf;
  return direction * (hard + soft * DampedShare(damping, deltaTime));
}

Vec3 ScreenFraming::Place(const FramingFrame& frame) const {
  float viewHeight = 2.0f * frame.orthographicSize;
  float viewWidth = viewHeight * frame.aspect;
  if (viewHeight <= 0 || viewWidth <= 0) return frame.rigPosition;
  // The target's place on the screen as the rig sees it now.
  float onScreenX = (frame.targetPosition.x - frame.rigPosition.x) / viewWidth + 0.5f;
  float onScreenY = (frame.targetPosition.y - frame.rigPosition.y) / viewHeight + 0.5f;
  float moveX = AxisCorrection(onScreenX - screenX, deadZoneWidth, softZoneWidth, xDamping, frame.deltaTime);
  float moveY = AxisCorrection(onScreenY - screenY, deadZoneHeight, softZoneHeight, yDamping, frame.deltaTime);
  return {frame.rigPosition.x + moveX * viewWidth, frame.rigPosition.y + moveY * viewHeight,
          frame.targetPosition.z - cameraDistance};
}

}  // namespace bq

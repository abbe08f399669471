#pragma once
// CameraBrain: put on the object of the real Camera. After every frame's updates (LateUpdate) it
// picks the live rig (VirtualCamera::priority), lets it place itself, and then puts the camera
// where the rig stands with the rig's orthographic size. Without a live rig the camera is left
// as it is.
//
// The brain drives the rigs itself, in one place, so that a rig has always placed itself before
// the camera copies it, whatever the order of the objects in the scene.
#include "engine/Component.h"

namespace bq {

class VirtualCamera;

class CameraBrain : public ComponentOf<CameraBrain> {
 public:
  void LateUpdate() override;

  // The active, enabled rig with the highest priority (the first in the scene among equals).
  VirtualCamera* LiveRig() const;
};

}  // namespace bq

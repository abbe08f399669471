#pragma once
// CameraManager: points the game's camera rig at the starting view (the anchor object) or at a
// scene object that the rig then follows with a fixed framing. One shared instance: the first
// CameraManager claims its place among the world's services on creation, a later one destroys its own scene object.
//
// The game's logic does not call it; scene events and controls may ("SetCameraToInitalPos" is
// registered as an operation, and the message "LookAndFollow" takes a GameObject*).
#include "engine/Component.h"
#include "engine/Ref.h"

namespace bq {

class VirtualCamera;

class CameraManager : public ComponentOf<CameraManager> {
 public:
  // The framing LookAndFollow installs, as fractions of the screen.
  static constexpr float FOLLOW_SCREEN_Y = 0.409f;
  static constexpr float FOLLOW_DEAD_ZONE_WIDTH = 1.0f;
  static constexpr float FOLLOW_DEAD_ZONE_HEIGHT = 0.5f;
  static constexpr float FOLLOW_SOFT_ZONE_WIDTH = 1.0f;
  static constexpr float FOLLOW_SOFT_ZONE_HEIGHT = 0.7f;

  // Set by the scene.
  Ref<VirtualCamera> vCam;
  Ref<GameObject> anchorPos;

  // Follow and look-at targets back to the anchor; the framing stage is kept.
  void SetCameraToInitalPos();
  // Follows and looks at `_g`, with a freshly installed screen framing (the values above; the
  // stage's other settings at their defaults).
  void LookAndFollow(GameObject& _g);

  void Awake() override;
  void RemapReferences(const CloneMap& map) override;
};

}  // namespace bq

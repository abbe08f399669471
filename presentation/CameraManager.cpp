/*
 * Switches the camera rig between its anchor and a followed object, both as direct calls and
 * through a named operation and a message that Awake registers. Without a rig, either call does
 * nothing.
 */
#include "presentation/CameraManager.h"

#include <any>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/camera/ScreenFraming.h"
#include "engine/camera/VirtualCamera.h"

namespace bq {

void CameraManager::Awake() {
  // A later instance leaves before registering, so the names below stay tied to the first one.
  if (!ClaimSingleInstance(*this)) return;
  RegisterOperation("SetCameraToInitalPos", [this] { SetCameraToInitalPos(); });
  RegisterMessage("LookAndFollow", [this](const std::any& argument) {
    // The pointer form of any_cast gives null for another type instead of throwing, so a wrong or
    // null argument is ignored.
    if (auto* target = std::any_cast<GameObject*>(&argument); target && *target) LookAndFollow(**target);
  });
}

void CameraManager::SetCameraToInitalPos() {
  VirtualCamera* rig = vCam.Get();
  if (rig == nullptr) return;
  rig->follow = anchorPos;
  rig->lookAt = anchorPos;
}

void CameraManager::LookAndFollow(GameObject& _g) {
  VirtualCamera* rig = vCam.Get();
  if (rig == nullptr) return;
  rig->follow = Ref<GameObject>(&_g);
  rig->lookAt = Ref<GameObject>(&_g);
  // A new stage every time: whatever was changed on the old one does not carry over.
  ScreenFraming& framing = rig->InstallFramingStage<ScreenFraming>();
  framing.screenY = FOLLOW_SCREEN_Y;
  framing.deadZoneWidth = FOLLOW_DEAD_ZONE_WIDTH;
  framing.deadZoneHeight = FOLLOW_DEAD_ZONE_HEIGHT;
  framing.softZoneWidth = FOLLOW_SOFT_ZONE_WIDTH;
  framing.softZoneHeight = FOLLOW_SOFT_ZONE_HEIGHT;
}

void CameraManager::RemapReferences(const CloneMap& map) {
  vCam = map.Map(vCam);
  anchorPos = map.Map(anchorPos);
}

}  // namespace bq

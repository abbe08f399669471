/*
 * Once per late update, moves the highest-priority active rig and copies its position and lens
 * size onto the camera of the same object.
 */
#include "engine/camera/CameraBrain.h"

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/graphics/Camera.h"

namespace bq {

VirtualCamera* CameraBrain::LiveRig() const {
  VirtualCamera* live = nullptr;
  for (VirtualCamera* rig : world().FindObjectsOfType<VirtualCamera>()) {
    if (!rig->isActiveAndEnabled()) continue;
    if (live == nullptr || rig->priority > live->priority) live = rig;
  }
  return live;
}

void CameraBrain::LateUpdate() {
  Camera* camera = gameObject().GetComponent<Camera>();
  VirtualCamera* rig = LiveRig();
  if (camera == nullptr || rig == nullptr) return;
  // The rig has to move before its position is read below, or the camera would show the previous
  // frame's place.
  rig->UpdateRig(world().time.deltaTime, camera->aspect());
  Vec3 place = rig->transform().position();
  if (!(transform().position() == place)) transform().SetPosition(place);
  camera->orthographicSize = rig->lens.orthographicSize;
}

}  // namespace bq

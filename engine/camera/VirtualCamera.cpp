/*
 * Hands the follow target's position, the lens and the frame's time to the framing stage and moves
 * the rig to the place it returns. Cloning takes two steps: the copy constructor duplicates the
 * settings and stage, and RemapReferences then redirects the targets.
 */
#include "engine/camera/VirtualCamera.h"

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"

namespace bq {

// The stage is held by a unique_ptr, so it is cloned through its virtual Copy; a rig without a
// stage copies as one without.
VirtualCamera::VirtualCamera(const VirtualCamera& other)
    : ComponentOf<VirtualCamera>(other),
      lens(other.lens),
      priority(other.priority),
      follow(other.follow),
      lookAt(other.lookAt),
      framingStage_(other.framingStage_ ? other.framingStage_->Copy() : nullptr) {}

void VirtualCamera::UpdateRig(float deltaTime, float aspect) {
  GameObject* target = follow.Get();
  if (target == nullptr || framingStage_ == nullptr) return;
  FramingFrame frame;
  frame.rigPosition = transform().position();
  frame.targetPosition = target->transform().position();
  frame.orthographicSize = lens.orthographicSize;
  frame.aspect = aspect;
  frame.deltaTime = deltaTime;
  Vec3 placed = framingStage_->Place(frame);
  // A target resting in the dead zone yields the same place, and the transform is then not
  // written.
  if (!(placed == frame.rigPosition)) transform().SetPosition(placed);
}

void VirtualCamera::RemapReferences(const CloneMap& map) {
  follow = map.Map(follow);
  lookAt = map.Map(lookAt);
}

void VirtualCamera::Dump(nlohmann::json& out) const {
  nlohmann::json rig;
  Vec3 position = transform().position();
  rig["position"] = {position.x, position.y, position.z};
  rig["orthographicSize"] = lens.orthographicSize;
  rig["follow"] = follow ? follow->name() : std::string();
  rig["lookAt"] = lookAt ? lookAt->name() : std::string();
  out["cameraRigs"][gameObject().name()] = rig;
}

}  // namespace bq

#pragma once
// VirtualCamera: a camera rig. It stands where the scene puts it (its object's transform) unless
// it has a follow target and a framing stage; then, every frame, the stage moves it so that the
// target is framed the stage's way. Its lens (the orthographic size) and its place are what the
// real camera shows while the rig is live (see CameraBrain.h).
//
// `lookAt` is the target the rig faces. The game's camera is orthographic and never turns, so no
// stage aims it; the target is kept for the scene and for the stages that want it.
//
// Main thread only. A rig is cloned with its stage (a copy of its own) and its targets (mapped
// to the clones when they lie inside the cloned tree).
#include <memory>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/camera/FramingStage.h"

namespace bq {

struct LensSettings {
  float orthographicSize = 5;  // half the view's height, world units
};

class VirtualCamera : public ComponentOf<VirtualCamera> {
 public:
  VirtualCamera() = default;
  VirtualCamera(const VirtualCamera& other);

  LensSettings lens;
  // The live rig is the active, enabled rig with the highest priority (the first such in the scene).
  int priority = 10;
  Ref<GameObject> follow;
  Ref<GameObject> lookAt;

  // Replaces the rig's framing stage with a fresh one of the given kind (default settings) and
  // returns it. The reference is valid until the stage is replaced or the rig destroyed.
  template <class Stage>
  Stage& InstallFramingStage() {
    auto stage = std::make_unique<Stage>();
    Stage& installed = *stage;
    framingStage_ = std::move(stage);
    return installed;
  }
  void RemoveFramingStage() { framingStage_.reset(); }
  FramingStage* framingStage() const { return framingStage_.get(); }
  // The stage when it is of that kind, else nullptr.
  template <class Stage>
  Stage* GetFramingStage() const {
    return dynamic_cast<Stage*>(framingStage_.get());
  }

  // Places the rig for this frame (the brain calls it once per frame while the rig is live):
  // with a follow target and a stage, the stage decides; otherwise the rig stays where it is.
  void UpdateRig(float deltaTime, float aspect);

  void RemapReferences(const CloneMap& map) override;
  void Dump(nlohmann::json& out) const override;

 private:
  std::unique_ptr<FramingStage> framingStage_;
};

}  // namespace bq

#pragma once
// A framing stage: the part of a camera rig that decides where the rig stands each frame so that
// its follow target is framed the stage's way. A rig holds at most one stage; installing another
// replaces it (VirtualCamera::InstallFramingStage).
#include <memory>

#include "engine/Math.h"

namespace bq {

// What a stage sees of one frame. Positions in world units; the view is the rig's lens.
struct FramingFrame {
  Vec3 rigPosition;            // where the rig stands now
  Vec3 targetPosition;         // the follow target's world position
  float orthographicSize = 5;  // half the view's height, world units
  float aspect = 9.0f / 16;    // view width / height
  float deltaTime = 0;         // seconds since the last placement (scaled game time)
};

class FramingStage {
 public:
  virtual ~FramingStage() = default;
  // A stage of the same kind and settings (rigs are cloned with their scene objects).
  virtual std::unique_ptr<FramingStage> Copy() const = 0;
  // The rig's position for this frame.
  virtual Vec3 Place(const FramingFrame& frame) const = 0;
};

template <class Self>
class FramingStageOf : public FramingStage {
 public:
  std::unique_ptr<FramingStage> Copy() const override {
    return std::make_unique<Self>(static_cast<const Self&>(*this));
  }
};

}  // namespace bq

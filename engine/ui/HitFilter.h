#pragma once
// A hit filter: a component on a UI element's object (or one of its ancestors) that implements
// this can refuse pointer hits on the element. The UI system asks every enabled filter on the
// hit element's object and its ancestors up to the canvas; one refusal lets the pointer fall
// through to whatever lies below.
#include "engine/Math.h"

namespace bq {

class HitFilter {
 public:
  virtual ~HitFilter() = default;
  // `screenPoint` in screen pixels, origin bottom-left.
  virtual bool IsRaycastLocationValid(Vec2 screenPoint) const = 0;
};

}  // namespace bq

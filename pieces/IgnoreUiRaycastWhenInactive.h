#pragma once
// IgnoreUiRaycastWhenInactive: a hit filter for a screen element: the element takes pointer hits
// only while the filter's object is active in the hierarchy (it and all its parents). The point
// itself does not matter.
#include "engine/Component.h"
#include "engine/ui/HitFilter.h"

namespace bq {

class IgnoreUiRaycastWhenInactive : public ComponentOf<IgnoreUiRaycastWhenInactive>, public HitFilter {
 public:
  bool IsRaycastLocationValid(Vec2 screenPoint) const override;
};

}  // namespace bq

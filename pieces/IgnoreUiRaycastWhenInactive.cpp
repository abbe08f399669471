/*
 * Ties an element's hit test to its object's current active state.
 */
#include "pieces/IgnoreUiRaycastWhenInactive.h"

#include "engine/GameObject.h"

namespace bq {

bool IgnoreUiRaycastWhenInactive::IsRaycastLocationValid(Vec2 /*screenPoint*/) const {
  return gameObject().activeInHierarchy();
}

}  // namespace bq

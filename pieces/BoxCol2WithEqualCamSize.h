#pragma once
// BoxCol2WithEqualCamSize: on creation, widens its object's box collider to the visible width of
// the screen (twice the world x of the screen's right edge, as the main camera sees it), keeping
// the collider's height. Without a main camera or a box collider it does nothing.
#include "engine/Component.h"

namespace bq {

class BoxCol2WithEqualCamSize : public ComponentOf<BoxCol2WithEqualCamSize> {
 public:
  void Awake() override;
};

}  // namespace bq

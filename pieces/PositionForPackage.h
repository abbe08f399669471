#pragma once
// PositionForPackage: before its first frame, places its object at (4.2 - right edge, 1.33, 0),
// where the right edge is the world x of the screen's top-right corner through the main camera:
// the wider the screen, the further left the object stands. Without a main camera it does nothing.
#include "engine/Component.h"
#include "engine/Math.h"

namespace bq {

class PositionForPackage : public ComponentOf<PositionForPackage> {
 public:
  static constexpr float RIGHT_EDGE_OFFSET = 4.2f;
  static constexpr float HEIGHT = 1.33f;

  // World point of the screen's top-right corner, measured before the first frame.
  Vec3 screenBounds;

  void Start() override;
};

}  // namespace bq

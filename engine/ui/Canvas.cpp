#include "engine/ui/Canvas.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/ui/UiSystem.h"

namespace bq {

float Canvas::ScaleFactor() const {
  Vec2 screen = UiScreenSize(world());
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
  // Geometric blend, so that a screen twice as wide and half as tall keeps the factor at 1.
  float widthLog = std::log2(screen.x / referenceResolution.x);
  float heightLog = std::log2(screen.y / referenceResolution.y);
  float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  return std::exp2(widthLog + (heightLog - widthLog) * match);
}

bool Canvas::IsRootCanvas() const {
  for (Transform* up = transform().parent(); up != nullptr; up = up->parent()) {
    if (up->gameObject().GetComponent<Canvas>() != nullptr) return false;
  }
  return true;
}

}  // namespace bq

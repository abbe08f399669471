/*
 * Answers for a graphic's rectangle and hit test through the RectTransform looked up at each call;
 * without one the rectangle is empty and no pointer hits.
 */
#include "engine/ui/Graphic.h"

#include "engine/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace bq {

RectTransform* Graphic::rectTransform() const { return gameObject().GetComponent<RectTransform>(); }

Rect Graphic::ScreenRect() const {
  RectTransform* rect = rectTransform();
  return rect ? rect->ScreenRect() : Rect{};
}

bool Graphic::Raycast(Vec2 screenPoint) const {
  RectTransform* rect = rectTransform();
  return rect != nullptr && rect->ContainsScreenPoint(screenPoint);
}

}  // namespace bq

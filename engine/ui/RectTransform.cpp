/*
 * Resolves a rectangle to screen pixels by recursing up to the topmost rectangle, then applying
 * anchors, pivot and scale on the way back down. The size, position and mapping queries all go
 * through that one calculation. Nothing is cached, so a changed field or screen size counts from
 * the next query, and each query costs a walk up the ancestors. Rotation takes no part.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiSystem.h"

namespace bq {

// Starts above this object and passes over ancestors without a RectTransform; the scale of those
// is not counted by Resolve.
RectTransform* RectTransform::ParentRect() const {
  for (Transform* up = transform().parent(); up != nullptr; up = up->parent()) {
    if (auto* rectTransform = up->gameObject().GetComponent<RectTransform>()) return rectTransform;
  }
  return nullptr;
}

Canvas* RectTransform::OwningCanvas() const {
  for (Transform* at = &transform(); at != nullptr; at = at->parent()) {
    if (auto* canvas = at->gameObject().GetComponent<Canvas>()) return canvas;
  }
  return nullptr;
}

// A canvas nested under another rectangle is not driven and is laid out by its own fields.
bool RectTransform::IsDrivenByCanvas() const {
  return gameObject().GetComponent<Canvas>() != nullptr && ParentRect() == nullptr;
}

RectTransform::Resolved RectTransform::Resolve() const {
  Resolved parent;
  if (RectTransform* parentRect = ParentRect()) {
    parent = parentRect->Resolve();
  } else {
    // The screen, in the units of the canvas this object belongs to, with its centre as pivot.
    Vec2 screen = UiScreenSize(world());
    Canvas* canvas = OwningCanvas();
    float factor = canvas ? canvas->ScaleFactor() : 1.0f;
    Vec2 size = screen / factor;
    // With a 1920 x 1080 screen and a factor of 1.5 this is {-640, -360, 1280, 720}, and the
    // origin is pixel (960, 540).
    parent.rect = {-size.x * 0.5f, -size.y * 0.5f, size.x, size.y};
    parent.origin = screen * 0.5f;
    parent.lossyScale = {factor, factor};
    // A driven canvas is the screen itself, so its anchors, size and position are not read.
    if (IsDrivenByCanvas()) return parent;
  }

  Resolved own;
  Vec2 parentSize{parent.rect.width, parent.rect.height};
  Vec2 anchorBox{(anchorMax.x - anchorMin.x) * parentSize.x, (anchorMax.y - anchorMin.y) * parentSize.y};
  // Stretched over a parent 1280 wide, a sizeDelta.x of -40 gives 1240; with equal anchors the box
  // is 0 and sizeDelta is the whole width.
  float width = anchorBox.x + sizeDelta.x;
  float height = anchorBox.y + sizeDelta.y;
  own.rect = {-pivot.x * width, -pivot.y * height, width, height};

  Vec2 anchorCorner{parent.rect.x + anchorMin.x * parentSize.x, parent.rect.y + anchorMin.y * parentSize.y};
  Vec2 reference{anchorCorner.x + pivot.x * anchorBox.x, anchorCorner.y + pivot.y * anchorBox.y};
  Vec2 pivotInParent = reference + anchoredPosition;
  // The offset is in the parent's units, so it takes the parent's scale alone; the object's own
  // scale resizes it about the pivot without moving the pivot.
  own.origin = {parent.origin.x + pivotInParent.x * parent.lossyScale.x,
                parent.origin.y + pivotInParent.y * parent.lossyScale.y};
  Vec2 ownScale = scale();
  own.lossyScale = {parent.lossyScale.x * ownScale.x, parent.lossyScale.y * ownScale.y};
  return own;
}

Rect RectTransform::rect() const { return Resolve().rect; }

Vec2 RectTransform::scale() const {
  if (IsDrivenByCanvas()) {
    float factor = gameObject().GetComponent<Canvas>()->ScaleFactor();
    return {factor, factor};
  }
  Vec3 local = transform().localScale();
  return {local.x, local.y};
}

Vec2 RectTransform::LossyScale() const { return Resolve().lossyScale; }

Vec2 RectTransform::ScreenPosition() const { return Resolve().origin; }

Rect RectTransform::ScreenRect() const {
  Resolved resolved = Resolve();
  Vec2 a{resolved.origin.x + resolved.rect.x * resolved.lossyScale.x,
         resolved.origin.y + resolved.rect.y * resolved.lossyScale.y};
  Vec2 b{a.x + resolved.rect.width * resolved.lossyScale.x, a.y + resolved.rect.height * resolved.lossyScale.y};
  // A negative scale mirrors the rectangle; the screen rectangle stays well-formed.
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

Vec2 RectTransform::LocalToScreen(Vec2 local) const {
  Resolved resolved = Resolve();
  return {resolved.origin.x + local.x * resolved.lossyScale.x, resolved.origin.y + local.y * resolved.lossyScale.y};
}

Vec2 RectTransform::ScreenToLocal(Vec2 screen) const {
  Resolved resolved = Resolve();
  // A scale of zero has no inverse; that axis gives 0 instead of a division by zero.
  auto divide = [](float value, float by) { return by != 0 ? value / by : 0.0f; };
  return {divide(screen.x - resolved.origin.x, resolved.lossyScale.x),
          divide(screen.y - resolved.origin.y, resolved.lossyScale.y)};
}

// Insets of 10 left and 30 right in a parent 200 wide give a width of 160 and move the centre by
// -10, so the rectangle runs from 10 to 170. The vertical offset is bottom minus top because y
// grows upwards.
void RectTransform::Stretch(float left, float right, float top, float bottom) {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  pivot = {0.5f, 0.5f};
  sizeDelta = {-(left + right), -(top + bottom)};
  anchoredPosition = {(left - right) * 0.5f, (bottom - top) * 0.5f};
}

// As the anchor is also the pivot, anchor {1, 1} with position {-20, -20} puts the top right
// corner 20 units inside the parent's.
void RectTransform::Place(Vec2 anchor, Vec2 size, Vec2 position) {
  anchorMin = anchor;
  anchorMax = anchor;
  pivot = anchor;
  sizeDelta = size;
  anchoredPosition = position;
}

}  // namespace bq

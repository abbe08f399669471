#pragma once
// RectTransform: the rectangle of a UI object, laid out in its parent's rectangle (the nearest
// ancestor with a RectTransform; for a canvas's root, or an object with none above it, the whole
// screen). All fields are in canvas units (see Canvas.h) and may be set directly.
//
//   anchorMin, anchorMax   corners of the anchor box as fractions of the parent rectangle; equal
//                          anchors pin a point, different anchors stretch with the parent
//   sizeDelta              size minus the anchor box's size (the plain size for point anchors)
//   pivot                  the point of the rectangle (fractions of it) that anchoredPosition
//                          places, and about which the object's scale applies
//   anchoredPosition       the pivot's offset from the anchor box's reference point
//                          (the anchor box point at `pivot`)
//   scale                  the object's Transform localScale (x, y)
//
// The rectangle of a root canvas's own RectTransform is driven by the canvas: it covers the
// screen, with the canvas's scale factor as its scale.
#include "engine/Component.h"
#include "engine/Math.h"

namespace bq {

class Canvas;

class RectTransform : public ComponentOf<RectTransform> {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{};
  Vec2 sizeDelta{100, 100};

  // Local rectangle in canvas units, relative to the pivot: x, y is the bottom-left corner, so
  // width and height are the rectangle's size before scaling.
  Rect rect() const;
  // The object's scale (the canvas's scale factor for a root canvas).
  Vec2 scale() const;
  // Screen pixels, origin bottom-left.
  Rect ScreenRect() const;
  // The pivot in screen pixels.
  Vec2 ScreenPosition() const;
  bool ContainsScreenPoint(Vec2 screenPoint) const { return ScreenRect().Contains(screenPoint); }

  // Maps between this rectangle's local space (pivot at the origin, canvas units) and screen pixels.
  Vec2 LocalToScreen(Vec2 local) const;
  Vec2 ScreenToLocal(Vec2 screen) const;
  // Screen pixels per local unit (product of the scales up to the screen).
  Vec2 LossyScale() const;

  // The nearest ancestor RectTransform (nullptr: the parent is the screen).
  RectTransform* ParentRect() const;
  // The canvas this object draws in (its own or the nearest ancestor's), or nullptr.
  Canvas* OwningCanvas() const;
  // True for the RectTransform of a root canvas (layout driven by the screen).
  bool IsDrivenByCanvas() const;

  // Layout helpers.
  // Stretches over the parent with the given insets (left, right, top, bottom).
  void Stretch(float left = 0, float right = 0, float top = 0, float bottom = 0);
  // Pins `size` at the anchor point `anchor` (also used as pivot) with an offset.
  void Place(Vec2 anchor, Vec2 size, Vec2 position = {});

 private:
  // One rectangle resolved down to the screen; computed in a single pass up the ancestors.
  struct Resolved {
    Rect rect;        // local rectangle (relative to the pivot)
    Vec2 origin;      // screen position of the pivot
    Vec2 lossyScale;  // screen pixels per local unit
  };
  Resolved Resolve() const;
};

}  // namespace bq

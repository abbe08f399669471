#pragma once
// Canvas: the root of a tree of UI objects drawn over the scene in screen space. While the
// component is enabled and its object active, its tree is drawn and takes pointer hits; canvases
// are drawn in order of `sortingOrder` (higher on top; equal orders in creation order), and hit
// tests go from the top-most down.
//
// Layout units: the canvas's content is laid out at a reference resolution (540 x 960 by default)
// and scaled to the logical screen by ScaleFactor(), blending the width and height ratios
// geometrically by `matchWidthOrHeight` (0 = width decides, 1 = height decides). On the default
// 540 x 960 logical screen the factor is 1, so canvas units are screen pixels.
//
// A canvas nested inside another canvas's tree draws as part of its parent; its enabled flag still
// shows and hides its subtree.
#include "engine/Component.h"
#include "engine/Math.h"

namespace bq {

class Canvas : public ComponentOf<Canvas> {
 public:
  int sortingOrder = 0;
  Vec2 referenceResolution{540, 960};
  float matchWidthOrHeight = 0.5f;

  // Screen pixels per canvas unit for the current screen size.
  float ScaleFactor() const;
  // True when no ancestor carries a canvas.
  bool IsRootCanvas() const;
};

}  // namespace bq

#pragma once
// How a text label looks: size, weight, alignment, wrapping and effects. Sizes are canvas units.
#include <optional>

#include "engine/Math.h"

namespace bq {

// Where the text block sits in its rectangle (and how lines align within the block).
enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};

// 0 left, 1 centre, 2 right; 0 upper, 1 middle, 2 lower.
inline int HorizontalIndex(TextAnchor anchor) { return static_cast<int>(anchor) % 3; }
inline int VerticalIndex(TextAnchor anchor) { return static_cast<int>(anchor) / 3; }

struct TextOutline {
  Color color = Color::Black();
  float width = 2;  // canvas units
  bool operator==(const TextOutline&) const = default;
};

struct TextShadow {
  Color color{0, 0, 0, 0.35f};
  Vec2 offset{2, -2};  // canvas units; negative y is down
  bool operator==(const TextShadow&) const = default;
};

struct TextLook {
  float fontSize = 28;  // canvas units (pixels at scale 1)
  bool bold = false;
  TextAnchor alignment = TextAnchor::MiddleCenter;
  bool wordWrap = true;      // break lines at the rectangle's width
  float lineSpacing = 1.0f;  // times the font's line height
  // Shrinks the size (down to fontSizeMin) until the text fits the rectangle.
  bool autoSize = false;
  float fontSizeMin = 12;
  // For labels that show names of any length: a line still wider than the rectangle at the size
  // the label ends up with (after auto-sizing) is cut short and ends in "…", instead of running
  // out of its box or having a word broken inside. The text itself is kept whole.
  bool ellipsis = false;
  std::optional<TextOutline> outline;
  std::optional<TextShadow> shadow;
  bool operator==(const TextLook&) const = default;
};

// `look` with its size times `scale` (the player's text size). A label that did not shrink to fit
// does now, down to its own size: a larger text never lays out worse than the normal one.
inline TextLook ScaledLook(TextLook look, float scale) {
  if (scale == 1) return look;
  if (!look.autoSize) {
    look.autoSize = true;
    look.fontSizeMin = look.fontSize;
  }
  look.fontSize *= scale;
  return look;
}

}  // namespace bq

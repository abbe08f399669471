/*
 * Draws an image either as a texture or, without a sprite, as filled shapes laid over each other
 * from back to front: outline, lip, face. Sizes in canvas units are multiplied by the context's
 * unitScale to give screen pixels.
 */
#include "engine/ui/UiImage.h"

#include <algorithm>

#include "engine/graphics/Painter.h"

namespace bq {
namespace {

// The inset is capped at half the shorter side, so a thick outline on a tiny rectangle leaves an
// empty one, never a negative size.
Rect Inset(Rect rect, float by) {
  by = std::min({by, rect.width * 0.5f, rect.height * 0.5f});
  return {rect.x + by, rect.y + by, rect.width - 2 * by, rect.height - 2 * by};
}

void FillShape(Painter& painter, Rect rect, float radius, Color color) {
  if (color.a <= 0 || rect.width <= 0 || rect.height <= 0) return;
  radius = std::min({radius, rect.width * 0.5f, rect.height * 0.5f});
  if (radius > 0.5f) {
    painter.FillRoundedRect(rect, radius, color);
  } else {
    painter.FillRect(rect, color);
  }
}

}  // namespace

// Tries the full width first and falls back to the full height if that is too tall. A 200x100
// sprite in a 100x100 rectangle becomes 100x50, centred with 25 free above and below.
Rect UiImage::DrawRect() const {
  Rect rect = ScreenRect();
  if (!sprite || !preserveAspect || sprite->width() <= 0 || sprite->height() <= 0) return rect;
  float aspect = static_cast<float>(sprite->width()) / static_cast<float>(sprite->height());
  float width = rect.width;
  float height = width / aspect;
  if (height > rect.height) {
    height = rect.height;
    width = height * aspect;
  }
  return {rect.x + (rect.width - width) * 0.5f, rect.y + (rect.height - height) * 0.5f, width, height};
}

void UiImage::Draw(const UiDrawContext& context) {
  Painter& painter = context.painter;
  Color tint = StateTint();
  Color face = DrawColor();
  if (sprite) {
    if (face.a <= 0) return;
    Rect destination = DrawRect();
    // A preserved aspect takes precedence over the border: such a sprite is scaled whole.
    if (!border.IsZero() && !preserveAspect) {
      NineSlice slice{border.left, border.right, border.top, border.bottom, spriteScale * context.unitScale};
      painter.DrawNineSlice(*sprite, slice, destination, face);
    } else {
      Rect source{0, 0, static_cast<float>(sprite->width()), static_cast<float>(sprite->height())};
      painter.DrawTexture(*sprite, source, destination, 0, {0.5f, 0.5f}, face);
    }
    return;
  }

  Rect rect = ScreenRect();
  float scale = context.unitScale;
  float radius = cornerRadius * scale;
  // A state fill recolours the whole shape: outline and lip in darker shades of it.
  const std::optional<Color>& fill = StateFill();
  auto shade = [](Color c, float by) { return Color{c.r * by, c.g * by, c.b * by, c.a}; };
  Color outline = fill ? shade(*fill, 0.72f) : Multiply(outlineColor, Color{1, 1, 1, tint.a * color.a});
  Color lipShade = fill ? shade(*fill, 0.84f) : Multiply(lipColor, tint);
  if (outlineWidth > 0) {
    FillShape(painter, rect, radius, outline);
    float inset = outlineWidth * scale;
    rect = Inset(rect, inset);
    radius = std::max(0.0f, radius - inset);
  }
  if (lipHeight > 0) {
    // The lip takes at most half the height. y grows upwards, so adding it to rect.y lifts the
    // face and uncovers the lip below. With a lip of 6, a press lowers the face by 4.2 and leaves
    // 1.8 showing.
    float lip = std::min(lipHeight * scale, rect.height * 0.5f);
    FillShape(painter, rect, radius, lipShade);
    // The face covers all but the lip; pressed, it sinks most of the way down.
    float sink = IsSunk() ? lip * 0.7f : 0.0f;
    rect = {rect.x, rect.y + lip - sink, rect.width, rect.height - lip};
  }
  FillShape(painter, rect, radius, face);
}

}  // namespace bq

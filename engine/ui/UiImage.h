#pragma once
// UiImage: the image component, a colour or a sprite in the object's rectangle.
//
// Without a sprite it draws the toolkit's flat shape: a rectangle with `cornerRadius`, an optional
// outline (`outlineWidth`, `outlineColor`) and an optional lip under the face (`lipHeight`,
// `lipColor`), which is what makes a button look pressable; a pressed control sinks the face onto
// the lip. With a sprite it draws the texture, stretched, nine-sliced when `border` is set, or
// fitted with its aspect kept (`preserveAspect`). The colour tints the sprite.
//
// Sizes are canvas units; `spriteScale` is canvas units per texture pixel (0.5 for art drawn at
// two texture pixels per logical pixel), used for the nine-slice borders and preserveAspect.
#include <memory>

#include "engine/graphics/Texture.h"
#include "engine/ui/Graphic.h"

namespace bq {

struct SpriteBorder {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
  bool IsZero() const { return left == 0 && right == 0 && top == 0 && bottom == 0; }
};

class UiImage : public GraphicOf<UiImage> {
 public:
  std::shared_ptr<Texture> sprite;
  SpriteBorder border;
  bool preserveAspect = false;
  float spriteScale = 1;

  float cornerRadius = 0;
  float outlineWidth = 0;
  Color outlineColor = Color::Black();
  float lipHeight = 0;
  Color lipColor{0, 0, 0, 0.25f};

  void Draw(const UiDrawContext& context) override;
  // Where the sprite is drawn (the rectangle, or the fitted part with preserveAspect).
  Rect DrawRect() const;
};

}  // namespace bq

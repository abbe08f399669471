#pragma once
// Sprites: a rectangle of a texture, placed in the world by a SpriteRenderer on a scene object.
// A sprite's quad is sourceRect's size / pixelsPerUnit world units, with the object's position
// at `pivot` (0..1 from the bottom-left of the quad), turned by the object's rotation and
// scaled by its scale. Sprites draw by (sorting layer index, sortingOrder, creation order).
#include <cstdint>
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/graphics/Texture.h"

namespace bq {

struct Sprite {
  std::shared_ptr<Texture> texture;
  Rect sourceRect;  // texture pixels, origin top-left; empty means the whole texture
  float pixelsPerUnit = 100;
  Vec2 pivot{0.5f, 0.5f};

  bool HasTexture() const { return texture != nullptr; }
  // sourceRect, or the whole texture when sourceRect is empty.
  Rect PixelRect() const;
  // The quad's size in world units before the object's scale.
  Vec2 WorldSize() const;
};

class SpriteRenderer : public ComponentOf<SpriteRenderer> {
 public:
  SpriteRenderer();
  SpriteRenderer(const SpriteRenderer& other);

  Sprite sprite;
  Color color = Color::White();
  std::string sortingLayerName = "Default";
  int sortingOrder = 0;
  bool flipX = false;

  // The world axis-aligned bounds of the sprite's quad after the object's rotation and scale
  // (centre and half-extents; z extent 0). Without a texture: zero extents at the position.
  Bounds bounds() const;

  // Creation order among sprite renderers (clones are newer than their original).
  std::uint64_t creationSerial() const { return creationSerial_; }

 private:
  std::uint64_t creationSerial_;
};

}  // namespace bq

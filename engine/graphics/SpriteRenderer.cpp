#include "engine/graphics/SpriteRenderer.h"

#include <atomic>

#include "engine/GameObject.h"

namespace bq {
namespace {

std::uint64_t NextSpriteSerial() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

Rect Sprite::PixelRect() const {
  if (sourceRect.width > 0 && sourceRect.height > 0) return sourceRect;
  if (!texture) return {};
  return {0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
}

Vec2 Sprite::WorldSize() const {
  Rect pixels = PixelRect();
  float perUnit = pixelsPerUnit > 0 ? pixelsPerUnit : 100.0f;
  return {pixels.width / perUnit, pixels.height / perUnit};
}

SpriteRenderer::SpriteRenderer() : creationSerial_(NextSpriteSerial()) {}

SpriteRenderer::SpriteRenderer(const SpriteRenderer& other)
    : ComponentOf<SpriteRenderer>(other),
      sprite(other.sprite),
      color(other.color),
      sortingLayerName(other.sortingLayerName),
      sortingOrder(other.sortingOrder),
      flipX(other.flipX),
      creationSerial_(NextSpriteSerial()) {}

Bounds SpriteRenderer::bounds() const {
  Vec3 position = transform().position();
  if (!sprite.HasTexture()) return {position, {0, 0, 0}};
  Vec2 size = sprite.WorldSize();
  Vec3 scale = transform().lossyScale();
  // The quad's corners relative to the pivot, mirrored for flipX, then scaled and turned.
  float left = -sprite.pivot.x * size.x;
  float right = (1 - sprite.pivot.x) * size.x;
  if (flipX) {
    float mirroredLeft = -right;
    right = -left;
    left = mirroredLeft;
  }
  float bottom = -sprite.pivot.y * size.y;
  float top = (1 - sprite.pivot.y) * size.y;
  float rotation = transform().rotation();
  Vec2 low{1e30f, 1e30f};
  Vec2 high{-1e30f, -1e30f};
  for (Vec2 corner : {Vec2{left, bottom}, Vec2{right, bottom}, Vec2{right, top}, Vec2{left, top}}) {
    Vec2 placed = Rotate({corner.x * scale.x, corner.y * scale.y}, rotation);
    low = {std::min(low.x, placed.x), std::min(low.y, placed.y)};
    high = {std::max(high.x, placed.x), std::max(high.y, placed.y)};
  }
  Vec2 centre = (low + high) * 0.5f;
  Vec2 extents = (high - low) * 0.5f;
  return {{position.x + centre.x, position.y + centre.y, position.z}, {extents.x, extents.y, 0}};
}

}  // namespace bq

#include "engine/graphics/SpriteCache.h"

#include "engine/Log.h"

namespace bq {

SpriteCache::SpriteCache(std::string baseFolder) : baseFolder_(std::move(baseFolder)) {}

std::string SpriteCache::Resolve(const std::string& path) const {
  if (path.empty() || path.front() == '/' || baseFolder_.empty()) return path;
  return baseFolder_ + "/" + path;
}

std::shared_ptr<Texture> SpriteCache::Get(const std::string& path) {
  std::string resolved = Resolve(path);
  auto found = textures_.find(resolved);
  if (found != textures_.end()) return found->second;
  Result<std::shared_ptr<Texture>> loaded = Texture::Load(resolved);
  std::shared_ptr<Texture> texture;
  if (loaded) {
    texture = loaded.Value();
  } else {
    Log::Error("graphics: " + loaded.ErrorMessage());
  }
  // A file that failed is remembered too, so a missing picture is reported once, not per frame.
  textures_.emplace(resolved, texture);
  return texture;
}

Sprite SpriteCache::GetSprite(const std::string& path, float pixelsPerUnit, Vec2 pivot) {
  Sprite sprite;
  sprite.texture = Get(path);
  sprite.pixelsPerUnit = pixelsPerUnit;
  sprite.pivot = pivot;
  return sprite;
}

}  // namespace bq

#pragma once
// Textures loaded from PNG files by path, each file once. A relative path is taken from the
// base folder (the game's data folder by default). Main thread only.
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/graphics/SpriteRenderer.h"
#include "engine/graphics/Texture.h"
#include "engine/platform/Paths.h"

namespace bq {

class SpriteCache {
 public:
  explicit SpriteCache(std::string baseFolder = GameDataFolder().string());

  // The texture of the file; nullptr when it cannot be read (logged once as an error).
  std::shared_ptr<Texture> Get(const std::string& path);
  // A sprite of the whole texture.
  Sprite GetSprite(const std::string& path, float pixelsPerUnit = 100, Vec2 pivot = {0.5f, 0.5f});

  std::string Resolve(const std::string& path) const;
  void Clear() { textures_.clear(); }

 private:
  std::string baseFolder_;
  std::unordered_map<std::string, std::shared_ptr<Texture>> textures_;
};

}  // namespace bq

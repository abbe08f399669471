#include "engine/graphics/Texture.h"

namespace bq {

Result<std::shared_ptr<Texture>> Texture::Load(const std::string& path) {
  Result<Image> image = LoadPng(path);
  if (!image) return Error{image.ErrorMessage()};
  return std::make_shared<Texture>(std::move(image.Value()), path);
}

}  // namespace bq

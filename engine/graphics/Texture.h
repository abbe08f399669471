#pragma once
// A texture: the pixels live on the CPU side (Image); the renderer uploads them on first use and
// again after Replace. Shared by sprites and UI images through std::shared_ptr.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/platform/Image.h"

namespace bq {

class Texture {
 public:
  explicit Texture(Image image, std::string name = {}) : image_(std::move(image)), name_(std::move(name)) {}
  static Result<std::shared_ptr<Texture>> Load(const std::string& path);

  int width() const { return image_.width; }
  int height() const { return image_.height; }
  const Image& image() const { return image_; }
  const std::string& name() const { return name_; }
  void Replace(Image image) {
    image_ = std::move(image);
    ++version_;
  }
  std::uint64_t version() const { return version_; }

 private:
  Image image_;
  std::string name_;
  std::uint64_t version_ = 1;
};

}  // namespace bq

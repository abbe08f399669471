#pragma once
// A texture: the pixels live on the CPU side (Image); the renderer uploads them on first use and
// again after Replace. Shared by sprites and UI images through std::shared_ptr.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/platform/Image.h"

namespace bq {

class Texture {
 public:
  explicit Texture(Image image, std::string name = {})
      : image_(std::move(image)), name_(std::move(name)), serial_(NextSerial()) {}
  // A copy is a texture of its own for the renderer's upload cache.
  Texture(const Texture& other)
      : image_(other.image_), name_(other.name_), version_(other.version_), serial_(NextSerial()) {}
  Texture& operator=(const Texture&) = delete;

  // Reads a PNG file (RGBA).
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
  // Unique for the process: tells the renderer's cache a new texture from an old one that
  // lived at the same address.
  std::uint64_t serial() const { return serial_; }

 private:
  static std::uint64_t NextSerial() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
  }

  Image image_;
  std::string name_;
  std::uint64_t version_ = 1;
  std::uint64_t serial_;
};

}  // namespace bq

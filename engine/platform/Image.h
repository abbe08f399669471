#pragma once
// A picture in memory: 8-bit channels, RGB (3) or RGBA (4), rows from the top down.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/Result.h"

namespace bq {

struct Image {
  int width = 0;
  int height = 0;
  int channels = 4;
  std::vector<std::uint8_t> pixels;

  Image() = default;
  Image(int imageWidth, int imageHeight, int channelCount)
      : width(imageWidth),
        height(imageHeight),
        channels(channelCount),
        pixels(static_cast<std::size_t>(imageWidth) * imageHeight * channelCount, 0) {}
  bool Empty() const { return width <= 0 || height <= 0; }
  std::uint8_t* Pixel(int x, int y) { return pixels.data() + (static_cast<std::size_t>(y) * width + x) * channels; }
  const std::uint8_t* Pixel(int x, int y) const {
    return pixels.data() + (static_cast<std::size_t>(y) * width + x) * channels;
  }
};

// PNG encode and decode (SDL_image underneath). Decoding always gives RGBA.
Result<std::vector<std::uint8_t>> EncodePng(const Image& image);
Result<Image> DecodePng(const std::vector<std::uint8_t>& bytes);
Result<Image> LoadPng(const std::string& path);

}  // namespace bq

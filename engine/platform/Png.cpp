/*
 * Converts between PNG data and tightly packed Image pixels, with SDL surfaces as the step
 * between. Decoding from memory and loading from a path both end in ImageFromSurface, which yields
 * four channels whatever the source had. Encoding keeps three or four channels. Each function
 * frees the surfaces it creates, while ImageFromSurface leaves the one it is given to its caller.
 */
#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

#include "engine/platform/Image.h"

namespace bq {
namespace {

// SDL surfaces hold rows with padding; copy row by row into a tight RGBA image.
Image ImageFromSurface(SDL_Surface* surface) {
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
  Image image(rgba->w, rgba->h, 4);
  SDL_LockSurface(rgba);
  for (int row = 0; row < rgba->h; ++row) {
    // pitch is the surface's row length in bytes, padding included, so it sets the source step
    // while only width * 4 bytes are copied.
    std::memcpy(image.Pixel(0, row), static_cast<const std::uint8_t*>(rgba->pixels) + row * rgba->pitch,
                static_cast<std::size_t>(rgba->w) * 4);
  }
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return image;
}

}  // namespace

Result<std::vector<std::uint8_t>> EncodePng(const Image& image) {
  if (image.Empty() || (image.channels != 3 && image.channels != 4))
    return Error{"png: empty image or unsupported channels"};
  Uint32 format = image.channels == 3 ? SDL_PIXELFORMAT_RGB24 : SDL_PIXELFORMAT_RGBA32;
  // The surface borrows the image's pixels without copying, so `image` must stay alive until it is
  // freed. The row length is width * channels because Image rows have no padding.
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.pixels.data()), image.width, image.height,
                                         image.channels * 8, image.width * image.channels, format);
  if (!surface) return Error{std::string("png: ") + SDL_GetError()};
  // SDL_image writes through an RWops: into a buffer larger than any PNG of this image can be.
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(image.width) * image.height * image.channels * 2 + 4096);
  SDL_RWops* out = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
  // The 0 leaves the stream open, since its position, read next, is the number of bytes written.
  int failed = IMG_SavePNG_RW(surface, out, 0);
  Sint64 written = SDL_RWtell(out);
  SDL_RWclose(out);
  SDL_FreeSurface(surface);
  // Checked only after the stream and surface are released, so a failure leaks neither.
  if (failed != 0 || written <= 0) return Error{std::string("png: encoding failed: ") + IMG_GetError()};
  buffer.resize(static_cast<std::size_t>(written));
  return buffer;
}

Result<Image> DecodePng(const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) return Error{"png: no bytes"};
  SDL_RWops* in = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  SDL_Surface* surface = IMG_LoadPNG_RW(in);
  // IMG_LoadPNG_RW does not close the stream, so it is closed here whether or not decoding worked.
  SDL_RWclose(in);
  if (!surface) return Error{std::string("png: decoding failed: ") + IMG_GetError()};
  Image image = ImageFromSurface(surface);
  SDL_FreeSurface(surface);
  return image;
}

Result<Image> LoadPng(const std::string& path) {
  // IMG_Load detects the format itself, so other image types SDL_image supports load here too.
  SDL_Surface* surface = IMG_Load(path.c_str());
  if (!surface) return Error{"png: cannot load " + path + ": " + IMG_GetError()};
  Image image = ImageFromSurface(surface);
  SDL_FreeSurface(surface);
  return image;
}

}  // namespace bq

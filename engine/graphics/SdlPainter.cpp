/*
 * Draws pictures, nine-slices, filled shapes and lines through an SDL_Renderer, turning logical
 * y-up coordinates into y-down output pixels with scale_. Pictures are uploaded on first use and
 * kept in uploads_, keyed by the Texture's address and checked by serial and version; rounded
 * corners come from masks kept per radius in corners_. BeginFrame must come before a frame's
 * drawing, since its frame number marks uploads as used, and EndFrame after it, since it drops the
 * stale ones. SetClip sets clipEmpty_, which makes the picture, shape and line calls return at
 * once.
 */
#include "engine/graphics/SdlPainter.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/Log.h"

namespace bq {
namespace {

// Uploads unused for this many frames are dropped (their Texture may be gone).
constexpr std::int64_t UNUSED_FRAMES_BEFORE_DROP = 300;
// EndFrame looks for stale uploads only in frames divisible by this. One last used in frame 10
// survives the check at 240 (230 frames unused) and goes at 360 (350 frames).
constexpr std::int64_t DROP_CHECK_INTERVAL = 120;
// In output pixels. It bounds a mask to 256 x 256 x 4 bytes; FillRoundedRect stretches the largest
// mask when its radius is greater.
constexpr int MAX_CORNER_RADIUS = 256;
// Samples along each side of a pixel: 4 x 4 makes 16, so a mask's edge has 17 possible coverage
// levels.
constexpr int CORNER_SUPERSAMPLING = 4;

Uint8 Channel(float value) { return static_cast<Uint8>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); }

// RGBA pixels for upload. Fully transparent pixels take the colour of their visible neighbours,
// so linear filtering at a sprite's edge blends towards the sprite's colour, not a dark fringe.
std::vector<std::uint8_t> UploadPixels(const Image& image) {
  const int width = image.width;
  const int height = image.height;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* in = image.Pixel(x, y);
      std::uint8_t* out = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
      // A three-channel pixel has no fourth byte to read, so it counts as opaque.
      out[3] = image.channels == 4 ? in[3] : 255;
    }
  }
  if (image.channels != 4) return rgba;
  std::vector<std::uint8_t> bled = rgba;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* out = &bled[(static_cast<std::size_t>(y) * width + x) * 4];
      if (out[3] != 0) continue;
      int sum[3] = {0, 0, 0};
      int count = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          int nx = x + dx;
          int ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
          const std::uint8_t* near = &rgba[(static_cast<std::size_t>(ny) * width + nx) * 4];
          if (near[3] == 0) continue;
          for (int channel = 0; channel < 3; ++channel) sum[channel] += near[channel];
          ++count;
        }
      }
      // The colour spreads one pixel deep: a transparent pixel without a visible neighbour keeps
      // its own. Otherwise it takes the plain average, so reds of 200 and 100 give 150, and its
      // alpha stays 0.
      if (count == 0) continue;
      for (int channel = 0; channel < 3; ++channel) out[channel] = static_cast<std::uint8_t>(sum[channel] / count);
    }
  }
  return bled;
}

}  // namespace

SdlPainter::SdlPainter(SDL_Renderer* renderer, int width, int height)
    : renderer_(renderer), width_(width), height_(height) {}

// The renderer must still exist at this point, because destroying an SDL renderer frees its
// textures too and would leave these pointers dangling.
SdlPainter::~SdlPainter() {
  for (auto& [key, upload] : uploads_) SDL_DestroyTexture(upload.texture);
  for (auto& [radius, texture] : corners_) SDL_DestroyTexture(texture);
}

// Zero, negative and NaN scales all fail the test and become 1. Cached corners stay usable after a
// change, since their radius is counted in output pixels.
void SdlPainter::SetPixelScale(float scale) { scale_ = scale > 0 ? scale : 1; }

// The upper edge, y + height, becomes SDL's y. On a screen 960 high at scale 2, y 100 and height
// 50 give (960 - 100 - 50) * 2 = 1620 and a height of 100.
SDL_FRect SdlPainter::ToOutput(Rect rect) const {
  return {rect.x * scale_, (height_ - rect.y - rect.height) * scale_, rect.width * scale_, rect.height * scale_};
}

// Both maps end up empty, so the next draw of a picture or corner simply makes its texture again.
void SdlPainter::ForgetTextures() {
  for (auto& [key, upload] : uploads_) SDL_DestroyTexture(upload.texture);
  for (auto& [radius, texture] : corners_) SDL_DestroyTexture(texture);
  uploads_.clear();
  corners_.clear();
}

void SdlPainter::BeginFrame(std::int64_t frame) {
  frame_ = frame;
  // This also resets clipEmpty_, so a clip left over from earlier drawing cannot swallow the new
  // frame.
  SetClip(std::nullopt);
}

void SdlPainter::EndFrame() {
  SetClip(std::nullopt);
  if (frame_ % DROP_CHECK_INTERVAL != 0) return;
  for (auto it = uploads_.begin(); it != uploads_.end();) {
    if (frame_ - it->second.lastUsedFrame > UNUSED_FRAMES_BEFORE_DROP) {
      SDL_DestroyTexture(it->second.texture);
      it = uploads_.erase(it);
    } else {
      ++it;
    }
  }
}

// The colour's alpha is ignored: the target is cleared with 255.
void SdlPainter::Clear(Color color) {
  SDL_SetRenderDrawColor(renderer_, Channel(color.r), Channel(color.g), Channel(color.b), 255);
  SDL_RenderClear(renderer_);
}

// Gives the SDL texture for a Texture, uploading only when it is new or has changed. If just the
// version differs, the pixels are replaced in the existing SDL texture. The result stays owned by
// uploads_, so callers use it at once and do not keep it; on nullptr they draw nothing.
SDL_Texture* SdlPainter::Uploaded(const Texture& texture) {
  if (texture.width() <= 0 || texture.height() <= 0) return nullptr;
  // A first use creates an entry with no texture, which fails the test below and goes on to the
  // upload. Marking the use here covers cached pictures too, which return early.
  Upload& upload = uploads_[&texture];
  upload.lastUsedFrame = frame_;
  if (upload.texture && upload.serial == texture.serial() && upload.version == texture.version()) {
    return upload.texture;
  }
  const Image& image = texture.image();
  if (image.channels != 3 && image.channels != 4) {
    Log::ErrorF("graphics: texture '{}' has {} channels", texture.name(), image.channels);
    return nullptr;
  }
  // A new texture at an old address, or a new size: make a fresh SDL texture.
  if (upload.texture &&
      (upload.serial != texture.serial() || upload.width != image.width || upload.height != image.height)) {
    SDL_DestroyTexture(upload.texture);
    upload.texture = nullptr;
  }
  if (!upload.texture) {
    upload.texture =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, image.width, image.height);
    if (!upload.texture) {
      Log::ErrorF("graphics: cannot create texture '{}': {}", texture.name(), SDL_GetError());
      // With the entry gone, the next draw starts afresh and tries to create the texture again.
      // `upload` must not be touched after this.
      uploads_.erase(&texture);
      return nullptr;
    }
    SDL_SetTextureBlendMode(upload.texture, SDL_BLENDMODE_BLEND);
    // Linear scaling is what makes the colour bleed in UploadPixels necessary.
    SDL_SetTextureScaleMode(upload.texture, SDL_ScaleModeLinear);
  }
  std::vector<std::uint8_t> pixels = UploadPixels(image);
  // Rows are packed without padding, so the pitch is four bytes times the width.
  SDL_UpdateTexture(upload.texture, nullptr, pixels.data(), image.width * 4);
  // These four values are what the next call compares to choose between reuse, a pixel update and
  // a fresh texture.
  upload.serial = texture.serial();
  upload.version = texture.version();
  upload.width = image.width;
  upload.height = image.height;
  return upload.texture;
}

// Returns the cached mask for a radius in output pixels, making it on first use. Clamping comes
// before the lookup, so all radii above the maximum share one mask.
SDL_Texture* SdlPainter::Corner(int radius) {
  radius = std::clamp(radius, 1, MAX_CORNER_RADIUS);
  auto found = corners_.find(radius);
  if (found != corners_.end()) return found->second;
  // The top-left quarter of a disc whose centre is the texture's bottom-right corner; white, the
  // coverage of each pixel (sampled on a grid) in alpha.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(radius) * radius * 4, 255);
  const float r = static_cast<float>(radius);
  for (int y = 0; y < radius; ++y) {
    for (int x = 0; x < radius; ++x) {
      int inside = 0;
      for (int sy = 0; sy < CORNER_SUPERSAMPLING; ++sy) {
        for (int sx = 0; sx < CORNER_SUPERSAMPLING; ++sx) {
          // The sample's offset from the disc's centre at (r, r). For radius 2, the first sample
          // of pixel (0, 0) lies at -1.875 on both axes; the squares add up to about 7.03, more
          // than 4, so it is outside.
          float px = x + (sx + 0.5f) / CORNER_SUPERSAMPLING - r;
          float py = y + (sy + 0.5f) / CORNER_SUPERSAMPLING - r;
          if (px * px + py * py <= r * r) ++inside;
        }
      }
      // Only alpha is written; the colour stays white for Tint to change. 8 of 16 samples inside
      // give 2040 / 16 = 127, all 16 give 255.
      pixels[(static_cast<std::size_t>(y) * radius + x) * 4 + 3] =
          static_cast<std::uint8_t>(inside * 255 / (CORNER_SUPERSAMPLING * CORNER_SUPERSAMPLING));
    }
  }
  SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, radius, radius);
  // The failure is not cached: FillRoundedRect falls back to square corners, and a later call
  // tries again.
  if (!texture) return nullptr;
  SDL_UpdateTexture(texture, nullptr, pixels.data(), radius * 4);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  corners_.emplace(radius, texture);
  return texture;
}

// Modulation stays on the SDL texture after a draw, so each copy sets it first; otherwise a
// picture would keep the tint of its previous use.
void SdlPainter::Tint(SDL_Texture* texture, Color tint) {
  SDL_SetTextureColorMod(texture, Channel(tint.r), Channel(tint.g), Channel(tint.b));
  SDL_SetTextureAlphaMod(texture, Channel(tint.a));
}

void SdlPainter::SetDrawColor(Color color) {
  // SDL's fills and lines do not blend by default, and a half-transparent colour would then
  // overwrite what lies below it.
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, Channel(color.r), Channel(color.g), Channel(color.b), Channel(color.a));
}

void SdlPainter::DrawTexture(const Texture& texture, Rect source, Rect destination, float degrees, Vec2 pivot,
                             Color tint, bool flipX) {
  // These tests come before Uploaded, so a picture that cannot show is neither uploaded nor marked
  // as used.
  if (clipEmpty_ || destination.width <= 0 || destination.height <= 0 || tint.a <= 0) return;
  SDL_Texture* uploaded = Uploaded(texture);
  if (!uploaded) return;
  // An empty source rectangle stands for the whole picture.
  if (source.width <= 0 || source.height <= 0) {
    source = {0, 0, static_cast<float>(texture.width()), static_cast<float>(texture.height())};
  }
  SDL_Rect from{static_cast<int>(std::lround(source.x)), static_cast<int>(std::lround(source.y)),
                static_cast<int>(std::lround(source.width)), static_cast<int>(std::lround(source.height))};
  SDL_FRect to = ToOutput(destination);
  // Whole turns such as 0, 360 or -720 leave no remainder and take the plain copy.
  if (std::fmod(degrees, 360.0f) == 0) {
    Tint(uploaded, tint);
    SDL_RenderCopyExF(renderer_, uploaded, &from, &to, 0, nullptr, flipX ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
    return;
  }
  // Turned: two textured triangles. (SDL's own turned copy makes a turned copy of the picture
  // on every call in the software renderer, several times slower.)
  const float radians = degrees * DEG_TO_RAD;
  const float c = std::cos(radians);
  const float s = std::sin(radians);
  // The pivot counts upwards and `to` downwards, hence 1 - pivot.y: a pivot of (0.5, 0) is the
  // middle of the bottom edge, at to.y + to.h.
  const SDL_FPoint centre{to.x + pivot.x * to.w, to.y + (1 - pivot.y) * to.h};
  // Vertices take texture coordinates as fractions of the picture: a source starting at pixel 32
  // of 128 gives 0.25.
  float u0 = from.x / static_cast<float>(texture.width());
  float u1 = (from.x + from.w) / static_cast<float>(texture.width());
  const float v0 = from.y / static_cast<float>(texture.height());
  const float v1 = (from.y + from.h) / static_cast<float>(texture.height());
  // Swapping the two u values mirrors the picture inside its corners, so the flip does not change
  // the direction of the turn.
  if (flipX) std::swap(u0, u1);
  const SDL_Color colour{Channel(tint.r), Channel(tint.g), Channel(tint.b), Channel(tint.a)};
  const SDL_FPoint corners[4] = {{to.x, to.y}, {to.x + to.w, to.y}, {to.x + to.w, to.y + to.h}, {to.x, to.y + to.h}};
  const SDL_FPoint uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
  SDL_Vertex vertices[4];
  for (int corner = 0; corner < 4; ++corner) {
    // Counter-clockwise on the y-up screen is (dx, dy) -> (dx c + dy s, -dx s + dy c) with y down.
    float dx = corners[corner].x - centre.x;
    float dy = corners[corner].y - centre.y;
    // At 90 degrees c is 0 and s is 1, so a corner 10 to the right of the centre (dx 10, dy 0)
    // moves to 10 above it, y being smaller upwards.
    vertices[corner].position = {centre.x + dx * c + dy * s, centre.y - dx * s + dy * c};
    vertices[corner].color = colour;
    vertices[corner].tex_coord = uv[corner];
  }
  // Two triangles that share the diagonal from the top-left corner to the bottom-right one.
  static const int INDICES[6] = {0, 1, 2, 0, 2, 3};
  // The tint is already in the vertex colours, so the texture's own modulation is set to neutral.
  Tint(uploaded, Color::White());
  SDL_RenderGeometry(renderer_, uploaded, vertices, 4, INDICES, 6);
}

// Cuts picture and destination into 3 x 3 cells and copies each to its counterpart: corners keep
// the slice's scale, edges stretch along one axis and the middle along both.
void SdlPainter::DrawNineSlice(const Texture& texture, NineSlice slice, Rect destination, Color tint) {
  if (clipEmpty_ || destination.width <= 0 || destination.height <= 0 || tint.a <= 0) return;
  SDL_Texture* uploaded = Uploaded(texture);
  if (!uploaded) return;
  const float textureWidth = static_cast<float>(texture.width());
  const float textureHeight = static_cast<float>(texture.height());
  // In output pixels from here on.
  const SDL_FRect box = ToOutput(destination);
  float left = slice.left * slice.scale * scale_;
  float right = slice.right * slice.scale * scale_;
  float top = slice.top * slice.scale * scale_;
  float bottom = slice.bottom * slice.scale * scale_;
  // Borders wider than the destination shrink together, keeping their proportions.
  if (left + right > box.w && left + right > 0) {
    float shrink = box.w / (left + right);
    left *= shrink;
    right *= shrink;
  }
  if (top + bottom > box.h && top + bottom > 0) {
    float shrink = box.h / (top + bottom);
    top *= shrink;
    bottom *= shrink;
  }
  // Cut positions: cell i runs from entry i to entry i + 1. The source cuts stay where they are
  // when the target borders shrink, so a squeezed border still shows its whole part of the
  // picture.
  const float sourceX[4] = {0, static_cast<float>(slice.left), textureWidth - slice.right, textureWidth};
  const float sourceY[4] = {0, static_cast<float>(slice.top), textureHeight - slice.bottom, textureHeight};
  const float targetX[4] = {box.x, box.x + left, box.x + box.w - right, box.x + box.w};
  const float targetY[4] = {box.y, box.y + top, box.y + box.h - bottom, box.y + box.h};
  Tint(uploaded, tint);
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      SDL_Rect from{static_cast<int>(sourceX[column]), static_cast<int>(sourceY[row]),
                    static_cast<int>(sourceX[column + 1] - sourceX[column]),
                    static_cast<int>(sourceY[row + 1] - sourceY[row])};
      SDL_FRect to{targetX[column], targetY[row], targetX[column + 1] - targetX[column],
                   targetY[row + 1] - targetY[row]};
      // A border of 0 makes empty cells, and source borders that overlap make a negative middle;
      // both are left out.
      if (from.w <= 0 || from.h <= 0 || to.w <= 0 || to.h <= 0) continue;
      SDL_RenderCopyF(renderer_, uploaded, &from, &to);
    }
  }
}

void SdlPainter::FillRect(Rect destination, Color color) {
  if (clipEmpty_ || destination.width <= 0 || destination.height <= 0 || color.a <= 0) return;
  SetDrawColor(color);
  SDL_FRect rect = ToOutput(destination);
  SDL_RenderFillRectF(renderer_, &rect);
}

// Composed of a full-height body, two side strips and one corner mask drawn four times. The pieces
// do not overlap, so a translucent colour has the same strength throughout.
void SdlPainter::FillRoundedRect(Rect destination, float radius, Color color) {
  if (clipEmpty_ || destination.width <= 0 || destination.height <= 0 || color.a <= 0) return;
  // Whole pixels for the edges and the radius, so corner pieces and the body meet without seams.
  const SDL_FRect box = ToOutput(destination);
  float x0 = std::round(box.x);
  float x1 = std::round(box.x + box.w);
  float y0 = std::round(box.y);                               // SDL top
  float y1 = std::round((height_ - destination.y) * scale_);  // SDL bottom
  // The radius is held to half the shorter side: 20 in a box of 30 x 100 becomes 15, the body's
  // width becomes 0 and only strips and corners are drawn.
  float r = std::floor(std::min({radius * scale_, (x1 - x0) * 0.5f, (y1 - y0) * 0.5f}));
  SDL_Texture* corner = r >= 1 ? Corner(static_cast<int>(r)) : nullptr;
  // Reached for a radius below one output pixel and when the mask could not be made.
  if (!corner) {
    FillRect(destination, color);
    return;
  }
  SetDrawColor(color);
  SDL_FRect body{x0 + r, y0, x1 - x0 - 2 * r, y1 - y0};
  SDL_FRect leftSide{x0, y0 + r, r, y1 - y0 - 2 * r};
  SDL_FRect rightSide{x1 - r, y0 + r, r, y1 - y0 - 2 * r};
  if (body.w > 0) SDL_RenderFillRectF(renderer_, &body);
  // Both strips have the same height, so one test serves for the two; it is 0 when the corners
  // meet halfway down.
  if (leftSide.h > 0) {
    SDL_RenderFillRectF(renderer_, &leftSide);
    SDL_RenderFillRectF(renderer_, &rightSide);
  }
  // The fills above use the renderer's draw colour, while the white mask gets the same colour
  // through modulation.
  Tint(corner, color);
  SDL_FRect topLeft{x0, y0, r, r};
  SDL_FRect topRight{x1 - r, y0, r, r};
  SDL_FRect bottomLeft{x0, y1 - r, r, r};
  SDL_FRect bottomRight{x1 - r, y1 - r, r, r};
  // The mask holds the top-left quarter; mirroring it across, down and both ways gives the other
  // three.
  SDL_RenderCopyExF(renderer_, corner, nullptr, &topLeft, 0, nullptr, SDL_FLIP_NONE);
  SDL_RenderCopyExF(renderer_, corner, nullptr, &topRight, 0, nullptr, SDL_FLIP_HORIZONTAL);
  SDL_RenderCopyExF(renderer_, corner, nullptr, &bottomLeft, 0, nullptr, SDL_FLIP_VERTICAL);
  SDL_RenderCopyExF(renderer_, corner, nullptr, &bottomRight, 0, nullptr,
                    static_cast<SDL_RendererFlip>(SDL_FLIP_HORIZONTAL | SDL_FLIP_VERTICAL));
}

void SdlPainter::DrawLine(Vec2 from, Vec2 to, Color color) {
  if (clipEmpty_ || color.a <= 0) return;
  SetDrawColor(color);
  // Points have no height to subtract, so they are flipped and scaled here without ToOutput: y 0
  // lands on the bottom edge.
  SDL_RenderDrawLineF(renderer_, from.x * scale_, (height_ - from.y) * scale_, to.x * scale_,
                      (height_ - to.y) * scale_);
}

void SdlPainter::SetClip(std::optional<Rect> clip) {
  clipEmpty_ = false;
  if (!clip) {
    SDL_RenderSetClipRect(renderer_, nullptr);
    return;
  }
  const SDL_FRect box = ToOutput(*clip);
  // Rounding goes outwards, so partly covered pixels stay inside the clip: 10.4 to 20.2 becomes 10
  // to 21.
  int left = static_cast<int>(std::floor(box.x));
  int right = static_cast<int>(std::ceil(box.x + box.w));
  int top = static_cast<int>(std::floor(box.y));
  int bottom = static_cast<int>(std::ceil((height_ - clip->y) * scale_));
  // Limiting the clip to the screen also makes one that lies wholly outside come out empty below.
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, static_cast<int>(std::lround(width_ * scale_)));
  bottom = std::min(bottom, static_cast<int>(std::lround(height_ * scale_)));
  // SDL treats an empty clip rectangle as no clip at all; an empty clip here draws nothing.
  if (right <= left || bottom <= top) {
    // The renderer keeps its previous clip rectangle; the flag alone holds back drawing until the
    // next SetClip.
    clipEmpty_ = true;
    return;
  }
  SDL_Rect rect{left, top, right - left, bottom - top};
  SDL_RenderSetClipRect(renderer_, &rect);
}

}  // namespace bq

#pragma once
// The Painter over an SDL_Renderer drawing into a target of the logical screen size times the
// pixel scale (callers give logical screen pixels, origin bottom-left, y up; SDL's are output
// pixels, top-left, y down, so every call scales and flips).
// Textures are uploaded on first use and again when Texture::version() changes; uploads not
// used for a while are dropped. Rounded rectangles use cached quarter-disc textures, one per
// whole-pixel radius, with antialiased edges.
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "engine/graphics/Painter.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_FRect;

namespace bq {

class SdlPainter : public Painter {
 public:
  SdlPainter(SDL_Renderer* renderer, int width, int height);
  ~SdlPainter() override;
  SdlPainter(const SdlPainter&) = delete;
  SdlPainter& operator=(const SdlPainter&) = delete;

  // Around the drawing of one frame: the clip is cleared, and unused uploads are dropped.
  void BeginFrame(std::int64_t frame);
  void EndFrame();
  void Clear(Color color);
  // The renderer lost its textures (device reset): upload again on next use.
  void ForgetTextures();
  // Output pixels per logical pixel (the target is the logical size times this, rounded).
  void SetPixelScale(float scale);
  float PixelScale() const override { return scale_; }

  void DrawTexture(const Texture& texture, Rect source, Rect destination, float degrees, Vec2 pivot, Color tint,
                   bool flipX = false) override;
  void DrawNineSlice(const Texture& texture, NineSlice slice, Rect destination, Color tint) override;
  void FillRect(Rect destination, Color color) override;
  void FillRoundedRect(Rect destination, float radius, Color color) override;
  void DrawLine(Vec2 from, Vec2 to, Color color) override;
  void SetClip(std::optional<Rect> clip) override;

  int UploadedTextureCount() const { return static_cast<int>(uploads_.size()); }

 private:
  struct Upload {
    SDL_Texture* texture = nullptr;
    std::uint64_t serial = 0;
    std::uint64_t version = 0;
    int width = 0;
    int height = 0;
    std::int64_t lastUsedFrame = 0;
  };

  SDL_Texture* Uploaded(const Texture& texture);
  SDL_Texture* Corner(int radius);
  void Tint(SDL_Texture* texture, Color tint);
  void SetDrawColor(Color color);
  // A logical rectangle (y up) as an output rectangle (y down).
  SDL_FRect ToOutput(Rect rect) const;

  SDL_Renderer* renderer_;
  int width_;
  int height_;
  float scale_ = 1;
  std::int64_t frame_ = 0;
  bool clipEmpty_ = false;
  std::unordered_map<const Texture*, Upload> uploads_;
  std::unordered_map<int, SDL_Texture*> corners_;
};

}  // namespace bq

#pragma once
// The drawing interface the renderer offers to sprites and the UI toolkit. Coordinates are screen
// pixels of the logical screen (Graphics::ScreenWidth() x ScreenHeight()), origin at the bottom-left corner,
// y up (the same as touch positions and the camera's screen points). Main thread only; valid only
// during the frame's Render.
#include <optional>

#include "engine/Math.h"
#include "engine/graphics/Texture.h"

namespace bq {

struct NineSlice {
  // Borders in texture pixels; they are drawn at `scale` screen pixels per texture pixel.
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
  float scale = 1;
};

class Painter {
 public:
  virtual ~Painter() = default;
  // Draws `source` (texture pixels, origin top-left as in the image) into `destination`, turned
  // by `degrees` (counter-clockwise) about `pivot` (0..1 within destination), tinted.
  virtual void DrawTexture(const Texture& texture, Rect source, Rect destination, float degrees, Vec2 pivot, Color tint,
                           bool flipX = false) = 0;
  virtual void DrawNineSlice(const Texture& texture, NineSlice slice, Rect destination, Color tint) = 0;
  virtual void FillRect(Rect destination, Color color) = 0;
  virtual void FillRoundedRect(Rect destination, float radius, Color color) = 0;
  virtual void DrawLine(Vec2 from, Vec2 to, Color color) = 0;
  // Clips later drawing to the rectangle; nullopt clears the clip.
  virtual void SetClip(std::optional<Rect> clip) = 0;
  // Output pixels per logical screen pixel. Coordinates stay logical; whoever renders pictures
  // of its own (text) renders them this much finer, so they meet the output pixel for pixel.
  virtual float PixelScale() const { return 1; }
};

}  // namespace bq

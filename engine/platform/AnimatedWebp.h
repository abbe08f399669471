#pragma once
// An animated WebP picture built frame by frame (libwebpmux's WebPAnimEncoder): each frame is
// handed over as it is taken and compressed at once, so a clip of many frames never sits in
// memory as raw pixels. Frames are lossy (the game's pictures are flat colours and soft
// shading, which lossy WebP keeps well at a fraction of the size).
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/platform/Image.h"
#include "engine/platform/Result.h"

namespace bq {

class AnimatedWebp {
 public:
  // Every frame must have this size; `quality` 0-100.
  AnimatedWebp(int width, int height, float quality);
  ~AnimatedWebp();
  AnimatedWebp(const AnimatedWebp&) = delete;
  AnimatedWebp& operator=(const AnimatedWebp&) = delete;

  // A frame (RGB or RGBA) shown from `timestampMs` until the next one's; timestamps rise.
  Status AddFrame(const Image& frame, int timestampMs);
  int FrameCount() const { return frames_; }
  // The file's bytes; the last frame lasts until `endTimestampMs`. No frames are added after.
  Result<std::vector<std::uint8_t>> Finish(int endTimestampMs);

 private:
  struct Encoder;
  std::unique_ptr<Encoder> encoder_;
  int width_;
  int height_;
  float quality_;
  int frames_ = 0;
};

}  // namespace bq

#include "apps/binquake/FallClip.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/GameManager.h"
#include "engine/World.h"
#include "engine/graphics/Graphics.h"
#include "engine/platform/AnimatedWebp.h"
#include "engine/platform/AtomicFile.h"

namespace bq {
namespace {

constexpr double FRAME_SECONDS = 1.0 / FallClip::FRAMES_PER_SECOND;
// The game's clock sums float frame lengths; the clip's times are computed apart from it.
constexpr double TIME_TOLERANCE = 1e-6;

// The mean of each block of `scale` x `scale` pixels.
Image ScaleDown(const Image& full, int scale) {
  Image small(full.width / scale, full.height / scale, full.channels);
  for (int y = 0; y < small.height; ++y) {
    for (int x = 0; x < small.width; ++x) {
      for (int channel = 0; channel < full.channels; ++channel) {
        int sum = 0;
        for (int dy = 0; dy < scale; ++dy) {
          for (int dx = 0; dx < scale; ++dx) sum += full.Pixel(x * scale + dx, y * scale + dy)[channel];
        }
        small.Pixel(x, y)[channel] = static_cast<std::uint8_t>((sum + scale * scale / 2) / (scale * scale));
      }
    }
  }
  return small;
}

}  // namespace

FallClip::FallClip(World& world, double endSeconds, std::filesystem::path output)
    : world_(world),
      startSeconds_(std::max(0.0, endSeconds - CLIP_SECONDS)),
      // The clip's frames end with the one the match was lost in: (end - CLIP_SECONDS, end].
      nextFrameSeconds_(startSeconds_ + FRAME_SECONDS),
      output_(std::move(output)) {}

FallClip::~FallClip() = default;

void FallClip::AfterFrame() {
  // unscaledTime is the start of the frame just drawn.
  const double now = world_.time.unscaledTime;
  if (!failed_ || now + TIME_TOLERANCE < nextFrameSeconds_) return;
  // The frame of the loss already shows the game-over screen: the clip keeps the pile's last
  // picture from before it instead.
  const GameManager* match = world_.FindObjectOfType<GameManager>();
  const bool over = match && match->gameState != GameState::Playing && match->gameState != GameState::Prepare;
  if (!over || lastPicture_.Empty()) {
    Graphics& graphics = world_.Get<Graphics>();
    lastPicture_ = ScaleDown(graphics.ReadPixels({0, 0, static_cast<float>(graphics.ScreenWidth()),
                                                  static_cast<float>(graphics.ScreenHeight())}),
                             SCALE_DOWN);
  }
  if (!clip_) clip_ = std::make_unique<AnimatedWebp>(lastPicture_.width, lastPicture_.height, QUALITY);
  const int timestamp = static_cast<int>(std::lround((now - startSeconds_) * 1000));
  failed_ = clip_->AddFrame(lastPicture_, timestamp);
  lastTimestampMs_ = timestamp;
  // A long frame skips the frames it covers rather than taking several of the same picture.
  while (nextFrameSeconds_ <= now + TIME_TOLERANCE) nextFrameSeconds_ += FRAME_SECONDS;
}

Status FallClip::Finish() {
  if (!failed_) return failed_;
  if (!clip_) return Error{"the replay ended before its last seconds were shown"};
  // The last picture stays for a frame's time of the clip, then it starts over.
  auto bytes = clip_->Finish(lastTimestampMs_ + static_cast<int>(std::lround(FRAME_SECONDS * 1000)));
  if (!bytes) return Error{bytes.ErrorMessage()};
  const std::vector<std::uint8_t>& webp = bytes.Value();
  return WriteFileAtomically(output_, std::string_view(reinterpret_cast<const char*>(webp.data()), webp.size()));
}

}  // namespace bq

#pragma once
// "Share the fall": the last seconds of a replayed match as an animated WebP. A replay is played
// headless to its end (the frame its match was lost in); from CLIP_SECONDS before that end the
// clip takes a frame of the screen every 1/FRAMES_PER_SECOND s of game time, at half the logical
// size, and compresses it at once (engine/platform/AnimatedWebp.h). The frame of the loss (its
// game-over screen already up) shows the last picture of the pile before it. Played from the replay, the
// clip is the very fall of the match, and the match itself paid nothing for it while it ran.
#include <filesystem>
#include <memory>

#include "engine/platform/Image.h"
#include "engine/platform/Result.h"

namespace bq {

class World;
class AnimatedWebp;

class FallClip {
 public:
  static constexpr double CLIP_SECONDS = 4;
  static constexpr int FRAMES_PER_SECOND = 12;
  static constexpr int SCALE_DOWN = 2;  // each clip pixel is the mean of SCALE_DOWN x SCALE_DOWN logical ones
  static constexpr float QUALITY = 70;

  // `endSeconds`: the game time the replay ends at.
  FallClip(World& world, double endSeconds, std::filesystem::path output);
  ~FallClip();
  FallClip(const FallClip&) = delete;
  FallClip& operator=(const FallClip&) = delete;

  // Call after every frame.
  void AfterFrame();
  // Writes the clip (atomically); an error when no frame could be taken or written.
  Status Finish();

 private:
  World& world_;
  double startSeconds_;
  double nextFrameSeconds_;
  std::filesystem::path output_;
  std::unique_ptr<AnimatedWebp> clip_;
  int lastTimestampMs_ = 0;
  Image lastPicture_;  // the last picture taken while the match was played
  Status failed_ = Success();
};

}  // namespace bq

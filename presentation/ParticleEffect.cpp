/*
 * Steps through a sheet by elapsed time, moving the sprite's source rectangle. Play resets the
 * clock and shows the picture for time zero; Update then advances the clock, asks FrameAt for the
 * frame and hides the renderer at the end. Until Play is called, Update does nothing.
 */
#include "presentation/ParticleEffect.h"

#include "core/Accessibility.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/graphics/SpriteRenderer.h"

namespace bq {

void ParticleEffect::Start() {
  if (playOnStart) {
    Play();
  } else if (auto* renderer = gameObject().GetComponent<SpriteRenderer>()) {
    renderer->SetEnabled(false);
  }
}

void ParticleEffect::Play() {
  playing_ = true;
  elapsed_ = 0;
  if (auto* renderer = gameObject().GetComponent<SpriteRenderer>()) renderer->SetEnabled(true);
  ShowFrame(FrameAt(0));
}

int ParticleEffect::FrameAt(float seconds) const {
  // Integer division: 8 frames give frame 3, a single frame gives 0. The clock in Update still
  // runs.
  if (ReducesMotion(world())) return (frames - 1) / 2;
  return static_cast<int>(seconds * framesPerSecond);
}

void ParticleEffect::Update() {
  if (!playing_) return;
  elapsed_ += world().time.deltaTime;
  // Tested before drawing, so the index stays below frames: 10 frames at 20 per second end at 0.5
  // seconds.
  if (elapsed_ * framesPerSecond < static_cast<float>(frames)) {
    ShowFrame(FrameAt(elapsed_));
    return;
  }
  playing_ = false;
  if (auto* renderer = gameObject().GetComponent<SpriteRenderer>()) renderer->SetEnabled(false);
  if (destroyWhenDone) world().Destroy(gameObject());
}

void ParticleEffect::ShowFrame(int frame) {
  shownFrame_ = frame;
  auto* renderer = gameObject().GetComponent<SpriteRenderer>();
  if (!renderer || frameWidth <= 0 || frameHeight <= 0) return;
  renderer->sprite.sourceRect =
      Rect{static_cast<float>(frame * frameWidth), 0, static_cast<float>(frameWidth), static_cast<float>(frameHeight)};
}

}  // namespace bq

#include "presentation/ParticleEffect.h"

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
  ShowFrame(0);
}

void ParticleEffect::Update() {
  if (!playing_) return;
  elapsed_ += world().time.deltaTime;
  int frame = static_cast<int>(elapsed_ * framesPerSecond);
  if (frame < frames) {
    ShowFrame(frame);
    return;
  }
  playing_ = false;
  if (auto* renderer = gameObject().GetComponent<SpriteRenderer>()) renderer->SetEnabled(false);
  if (destroyWhenDone) world().Destroy(gameObject());
}

void ParticleEffect::ShowFrame(int frame) {
  auto* renderer = gameObject().GetComponent<SpriteRenderer>();
  if (!renderer || frameWidth <= 0 || frameHeight <= 0) return;
  renderer->sprite.sourceRect =
      Rect{static_cast<float>(frame * frameWidth), 0, static_cast<float>(frameWidth), static_cast<float>(frameHeight)};
}

}  // namespace bq

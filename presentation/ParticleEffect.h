#pragma once
// A short effect drawn from a sprite sheet (the appearance sparkle, the explosion puff): frames
// side by side in one texture, played once at framesPerSecond on the object's SpriteRenderer.
// Play() starts it from the first frame; the sprite is hidden while the effect is not playing.
// With destroyWhenDone the object removes itself at the end (clones of effect templates).
#include "engine/Component.h"

namespace bq {

class ParticleEffect : public ComponentOf<ParticleEffect> {
 public:
  int frames = 1;
  int frameWidth = 0;  // texture pixels
  int frameHeight = 0;
  float framesPerSecond = 20;
  bool playOnStart = false;
  bool destroyWhenDone = false;

  void Play();
  bool IsPlaying() const { return playing_; }

  void Start() override;
  void Update() override;

 private:
  void ShowFrame(int frame);
  bool playing_ = false;
  float elapsed_ = 0;
};

}  // namespace bq

#pragma once
// A short effect drawn from a sprite sheet (the appearance sparkle, the explosion puff): frames
// side by side in one texture, played once at framesPerSecond on the object's SpriteRenderer.
// Play() starts it from the first frame; the sprite is hidden while the effect is not playing.
// With destroyWhenDone the object removes itself at the end (clones of effect templates). With the
// player's reduced motion (core/Accessibility.h) it shows one still frame, the sheet's middle one
// (where the effect is at its fullest), for as long as the effect would play: the place is marked
// without the motion.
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
  // The frame shown now (-1 while not playing).
  int ShownFrame() const { return playing_ ? shownFrame_ : -1; }

  void Start() override;
  void Update() override;

 private:
  // The frame for `seconds` into the effect.
  int FrameAt(float seconds) const;
  void ShowFrame(int frame);
  bool playing_ = false;
  float elapsed_ = 0;
  int shownFrame_ = -1;
};

}  // namespace bq

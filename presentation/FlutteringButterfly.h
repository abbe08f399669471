#pragma once
// FlutteringButterfly: the butterfly of the home screen wanders about the place its object stands
// in at its first frame (its home), never further than `reach` from it on either axis, on a path
// of slow, unevenly paced swings that does not visibly repeat, and beats its wings by narrowing
// its sprite across (down to `closedWidth` of its width) `beatsPerSecond` times a second. It
// leans a little into its sideways motion. Driven only by scaled game time, so a run repeats
// exactly and the butterfly rests while a match is paused. With the player's reduced motion
// (core/Accessibility.h) it rests where it is with its wings open and upright, and wanders on from
// there once the setting is off.
#include "engine/Component.h"
#include "engine/Math.h"

namespace bq {

class FlutteringButterfly : public ComponentOf<FlutteringButterfly> {
 public:
  Vec2 reach{0.3f, 0.18f};
  float beatsPerSecond = 3.2f;
  float closedWidth = 0.35f;
  float maxLeanDegrees = 12;

  // Where the wandering is centred; set at the first frame.
  Vec2 home() const { return home_; }

  // The offset from home and the wings' width share at `seconds` of wandering.
  static Vec2 PathOffset(float seconds, Vec2 reach);
  static float WingOpening(float seconds, float beatsPerSecond, float closedWidth);

  void Update() override;

 private:
  bool started_ = false;
  Vec2 home_;
  Vec3 baseScale_{1, 1, 1};
  float elapsed_ = 0;
};

}  // namespace bq

#pragma once
// A world for tests: frames of a fixed length, and helpers to run several.
#include "engine/World.h"

namespace bq::test {

constexpr float FRAME = 1.0f / 60.0f;

inline void RunFrames(World& world, int frames, float seconds = FRAME) {
  for (int frame = 0; frame < frames; ++frame) world.Frame(seconds);
}

// Runs frames until `condition` holds or `maxFrames` ran; returns whether it held.
template <class Condition>
bool RunUntil(World& world, Condition condition, int maxFrames = 600, float seconds = FRAME) {
  for (int frame = 0; frame < maxFrames; ++frame) {
    if (condition()) return true;
    world.Frame(seconds);
  }
  return condition();
}

}  // namespace bq::test

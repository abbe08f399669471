#pragma once
// What the replay screen and the game-over screen's "Share the fall" ask of the program that
// runs the game: to play a kept replay in the window, and to make the clip of a replay's last
// seconds. The program (apps/binquake) adds it as an engine system of the world; a world without
// it (tests, a replay being played) has no replay screen controls that need it.
#include <filesystem>
#include <functional>

#include "engine/EngineSystem.h"
#include "engine/platform/Result.h"

namespace bq {

class ReplayActions : public EngineSystem {
 public:
  // Ends this run after the current frame and plays `replay` in its place; back from it, the
  // game starts again at the home screen.
  virtual void PlayReplay(const std::filesystem::path& replay) = 0;
  // Whether this build can make a clip (a browser cannot start the program that makes one).
  virtual bool CanMakeFallClip() const = 0;
  // Makes the animated clip of the last seconds before `replay`'s loss into `clip`, away from
  // the game's frames; `done` is called on the main thread, in a later frame, with the outcome.
  virtual void MakeFallClip(const std::filesystem::path& replay, const std::filesystem::path& clip,
                            std::function<void(Status)> done) = 0;
};

}  // namespace bq

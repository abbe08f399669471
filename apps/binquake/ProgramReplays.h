#pragma once
// The program's part of the replay screen and of "Share the fall" (presentation/ReplayActions.h):
// a replay asked for is noted, and the run ends after its frame so that the program plays the
// replay in its place (GameProgram.cpp); a fall clip is made by this same program started again,
// headless, as `--replay FILE --share-fall CLIP`, and its end is looked for after each frame, so
// the game goes on meanwhile. A clip maker still running when the run ends is stopped.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "presentation/ReplayActions.h"

namespace bq {

class ProgramReplays : public ReplayActions {
 public:
  // `program`: this program's file; `logFile`: where the clip maker logs.
  ProgramReplays(std::filesystem::path program, std::filesystem::path logFile)
      : program_(std::move(program)), logFile_(std::move(logFile)) {}
  ~ProgramReplays() override;

  void PlayReplay(const std::filesystem::path& replay) override { requested_ = replay; }
  bool CanMakeFallClip() const override;
  void MakeFallClip(const std::filesystem::path& replay, const std::filesystem::path& clip,
                    std::function<void(Status)> done) override;
  void EndFrame() override;

  // The replay the player asked to see, if any.
  const std::optional<std::filesystem::path>& RequestedReplay() const { return requested_; }

 private:
  void Report(Status outcome);

  std::filesystem::path program_;
  std::filesystem::path logFile_;
  std::optional<std::filesystem::path> requested_;
  pid_t maker_ = 0;
  std::filesystem::path clip_;
  std::function<void(Status)> done_;
};

}  // namespace bq

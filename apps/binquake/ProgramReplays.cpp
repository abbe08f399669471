/*
 * Has a second, headless run of this program make a clip, one at a time, and passes the outcome to
 * a callback. MakeFallClip fills the slot, EndFrame polls the child without blocking, and Report
 * hands over the result. A nonzero maker_ marks the slot as taken.
 */
#include "apps/binquake/ProgramReplays.h"

#include <csignal>
#include <filesystem>

#include <fmt/format.h>

#include "engine/Log.h"
#include "roomservice/process/ChildProcess.h"

namespace bq {

namespace process = roomservice::process;

ProgramReplays::~ProgramReplays() {
  // A clip abandoned here gets no answer: done_ is not called.
  if (maker_ != 0) process::StopAndWait(maker_, SIGTERM);
}

bool ProgramReplays::CanMakeFallClip() const {
#ifdef __EMSCRIPTEN__
  return false;
#else
  return !program_.empty();
#endif
}

void ProgramReplays::MakeFallClip(const std::filesystem::path& replay, const std::filesystem::path& clip,
                                  std::function<void(Status)> done) {
  if (maker_ != 0) {
    done(Error{"a clip is being made already"});
    return;
  }
  std::error_code ignored;
  // A clip left from before would pass EndFrame's check even if the new run wrote nothing.
  std::filesystem::remove(clip, ignored);
  process::SpawnOptions options;
  options.arguments = {program_.string(), "--headless",  "--replay",   replay.string(),
                       "--share-fall",    clip.string(), "--log-file", logFile_.string()};
  // Its dump line and messages are of no use here; its log says what went wrong.
  pid_t pid = CanMakeFallClip() ? process::Spawn(options) : 0;
  // On failure done runs before this call returns, and the slot stays free.
  if (pid == 0) {
    done(Error{fmt::format("{} could not be started", program_.string())});
    return;
  }
  maker_ = pid;
  clip_ = clip;
  done_ = std::move(done);
}

void ProgramReplays::EndFrame() {
  if (maker_ == 0) return;
  int status = -1;
  if (!process::HasExited(maker_, &status)) return;
  maker_ = 0;
  if (status == 0 && std::filesystem::exists(clip_)) {
    Report(Success());
    return;
  }
  Report(Error{fmt::format("the clip maker ended with status {} (its log: {})", status, logFile_.string())});
}

void ProgramReplays::Report(Status outcome) {
  // The answer may start another clip: the slot is free before it runs.
  std::function<void(Status)> done = std::move(done_);
  // Emptied before the call, since a moved-from function is unspecified and clearing afterwards
  // would wipe a callback set by a nested MakeFallClip.
  done_ = nullptr;
  if (done) done(std::move(outcome));
}

}  // namespace bq

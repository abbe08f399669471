/*
 * Log calls from any thread meet in Write, which holds one mutex while it passes the text to the
 * destinations that are set and then to the hook. The setters take the same mutex, so a
 * destination is never swapped in the middle of a line. The level threshold is a separate atomic,
 * which can be read or changed without the lock.
 */
#include "engine/Log.h"

#include <spdlog/details/log_msg.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>

namespace bq::Log {
namespace {

// spdlog's level names give "[info]", "[error]" and "[debug]".
constexpr const char* TIMESTAMPED_PATTERN = "%Y-%m-%d %H:%M:%S.%e [%l] %v";
constexpr const char* PLAIN_PATTERN = "[%l] %v";

// The sinks are called under this module's own lock, so the single-threaded kinds do.
struct LogState {
  std::mutex mutex;
  std::shared_ptr<spdlog::sinks::sink> console;
  std::shared_ptr<spdlog::sinks::sink> file;
  std::shared_ptr<spdlog::sinks::sink> rotating;
  bool quiet = false;
  Sink sink = nullptr;
  void* sinkContext = nullptr;
};

// Relaxed access is enough: the level stands alone and no other data is published through it.
std::atomic<Level> g_level{Level::Info};

// The console sink is built on first use, so logging works before any setter has run. Threads
// arriving together wait in call_once until it is ready.
LogState& State() {
  static LogState state;
  static std::once_flag made;
  std::call_once(made, [] {
    state.console = std::make_shared<spdlog::sinks::stderr_sink_st>();
    state.console->set_formatter(std::make_unique<spdlog::pattern_formatter>(TIMESTAMPED_PATTERN));
  });
  return state;
}

spdlog::level::level_enum SpdlogLevel(Level level) {
  switch (level) {
    case Level::Debug: return spdlog::level::debug;
    case Level::Info: return spdlog::level::info;
    case Level::Error: return spdlog::level::err;
  }
  return spdlog::level::info;
}

void Write(Level level, std::string_view text) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  // This relies on the order of the enumerators, Debug < Info < Error: a threshold of Info drops
  // only Debug lines.
  if (level >= g_level.load(std::memory_order_relaxed)) {
    // The message only points at the caller's text, which is enough because the sinks format it
    // before Write returns.
    spdlog::details::log_msg message(spdlog::source_loc{}, "binquake", SpdlogLevel(level),
                                     spdlog::string_view_t(text.data(), text.size()));
    // Every line is flushed at once: a crash or a kill must not lose the lines before it, and
    // tests read the run's file while the game still runs.
    for (const auto* place : {&state.file, &state.rotating}) {
      if (*place) {
        (*place)->log(message);
        (*place)->flush();
      }
    }
    if (!state.quiet) {
      state.console->log(message);
      state.console->flush();
    }
  }
  // Outside the level test but still under the lock. The mutex is not recursive, so a hook must
  // not log or call the setters that lock it.
  if (state.sink) state.sink(state.sinkContext, level == Level::Error, text);
}

}  // namespace

void Debug(std::string_view text) { Write(Level::Debug, text); }
void Info(std::string_view text) { Write(Level::Info, text); }
void Error(std::string_view text) { Write(Level::Error, text); }

void SetLevel(Level level) { g_level.store(level, std::memory_order_relaxed); }
Level CurrentLevel() { return g_level.load(std::memory_order_relaxed); }

std::optional<Level> ParseLevel(std::string_view name) {
  if (name == "debug") return Level::Debug;
  if (name == "info") return Level::Info;
  if (name == "error") return Level::Error;
  return std::nullopt;
}

bool SetFile(const std::string& path) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  // The old file is let go before the new one is opened, so after a failure no file is set.
  state.file.reset();
  if (path.empty()) return true;
  try {
    state.file = std::make_shared<spdlog::sinks::basic_file_sink_st>(path, false);
  } catch (const spdlog::spdlog_ex&) {
    return false;
  }
  state.file->set_formatter(std::make_unique<spdlog::pattern_formatter>(PLAIN_PATTERN));
  return true;
}

bool SetRotatingFile(const std::string& path, std::size_t maxBytes, std::size_t maxFiles) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  state.rotating.reset();
  if (path.empty()) return true;
  std::error_code error;
  // A failure here is not reported directly: if the folder is still missing, opening the file
  // fails and the function returns false.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  try {
    state.rotating = std::make_shared<spdlog::sinks::rotating_file_sink_st>(path, maxBytes, maxFiles);
  } catch (const spdlog::spdlog_ex&) {
    return false;
  }
  state.rotating->set_formatter(std::make_unique<spdlog::pattern_formatter>(TIMESTAMPED_PATTERN));
  return true;
}

void SetQuiet(bool quiet) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  state.quiet = quiet;
}

void SetSink(Sink sink, void* context) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  // Both fields change under one lock, so Write never pairs a hook with another hook's context.
  state.sink = sink;
  state.sinkContext = context;
}

}  // namespace bq::Log

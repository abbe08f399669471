#pragma once
// The engine log, written through spdlog. One line per call, at one of three levels:
//   Debug: lines a developer turns on to follow a run closely (per-frame and per-step traces);
//          left out unless the level is debug.
//   Info:  diagnostics a developer may want in a bug report; never shown to the player.
//   Error: a failure the game recovered from (a service error, bad data, a caller's mistake).
//
// Where lines go (each line that passes the level goes to every place that is set):
//   standard error   "2026-12-25 20:41:07.123 [info] text", unless quiet (tests keep it quiet);
//   the run's file   SetFile: "[info] text", no time, appended (the format scripted runs and
//                    their tests read line by line);
//   the player's log SetRotatingFile: timestamped like standard error, rotated at a size into
//                    name.1.log, name.2.log, ... so it never grows without bound.
// Thread-safe: any thread may log.
#include <fmt/format.h>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace bq::Log {

enum class Level { Debug, Info, Error };

void Debug(std::string_view text);
void Info(std::string_view text);
void Error(std::string_view text);

// Lines below this level are left out (default Info). The sink below still sees every line.
void SetLevel(Level level);
Level CurrentLevel();
// "debug", "info" or "error" (as given to --log-level); nullopt for anything else.
std::optional<Level> ParseLevel(std::string_view name);

// Lines go to this file (appended) from now on; an empty path closes it. Returns false when the
// file cannot be opened.
bool SetFile(const std::string& path);
// Lines go to `path` with timestamps, rotated once it holds `maxBytes`: at most `maxFiles` files
// are kept besides the current one. The folder is created when missing. An empty path closes it.
// Returns false when the file cannot be opened.
bool SetRotatingFile(const std::string& path, std::size_t maxBytes, std::size_t maxFiles);
// Standard error gets a copy of each line unless quiet (tests keep it quiet).
void SetQuiet(bool quiet);

// A hook that sees every line, whatever the level (tests capture log lines through it). Called
// under the log's lock; debug lines come with isError false.
using Sink = void (*)(void* context, bool isError, std::string_view text);
void SetSink(Sink sink, void* context);

template <class... Args>
void DebugF(fmt::format_string<Args...> format, Args&&... args) {
  Debug(fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void InfoF(fmt::format_string<Args...> format, Args&&... args) {
  Info(fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void ErrorF(fmt::format_string<Args...> format, Args&&... args) {
  Error(fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace bq::Log

#pragma once
// The engine log. One line per call, "[info] text" or "[error] text", written to the log file
// (when one is set) and to standard error.
//   Info:  diagnostics a developer may want in a bug report; never shown to the player.
//   Error: a failure the game recovered from (a service error, bad data, a caller's mistake).
// Thread-safe: any thread may log.
#include <string>
#include <string_view>
#include <fmt/format.h>

namespace bq::Log {

void Info(std::string_view text);
void Error(std::string_view text);

// Lines go to this file (appended) from now on; an empty path closes it. Returns false when the
// file cannot be opened.
bool SetFile(const std::string& path);
// Standard error gets a copy of each line unless quiet (tests keep it quiet).
void SetQuiet(bool quiet);

// A hook that sees every line (tests capture log lines through it). Called under the log's lock.
using Sink = void (*)(void* context, bool isError, std::string_view text);
void SetSink(Sink sink, void* context);

template <class... Args>
void InfoF(fmt::format_string<Args...> format, Args&&... args) {
  Info(fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void ErrorF(fmt::format_string<Args...> format, Args&&... args) {
  Error(fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace bq::Log

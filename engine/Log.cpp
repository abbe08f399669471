#include "engine/Log.h"

#include <cstdio>
#include <mutex>

namespace bq::Log {
namespace {

struct LogState {
  std::mutex mutex;
  std::FILE* file = nullptr;
  bool quiet = false;
  Sink sink = nullptr;
  void* sinkContext = nullptr;
};

LogState& State() {
  static LogState state;
  return state;
}

void Write(bool isError, std::string_view text) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  const char* prefix = isError ? "[error] " : "[info] ";
  if (state.file) {
    std::fprintf(state.file, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
    std::fflush(state.file);
  }
  if (!state.quiet) {
    std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
  }
  if (state.sink) {
    state.sink(state.sinkContext, isError, text);
  }
}

}  // namespace

void Info(std::string_view text) { Write(false, text); }
void Error(std::string_view text) { Write(true, text); }

bool SetFile(const std::string& path) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  if (state.file) {
    std::fclose(state.file);
    state.file = nullptr;
  }
  if (path.empty()) return true;
  state.file = std::fopen(path.c_str(), "a");
  return state.file != nullptr;
}

void SetQuiet(bool quiet) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  state.quiet = quiet;
}

void SetSink(Sink sink, void* context) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  state.sink = sink;
  state.sinkContext = context;
}

}  // namespace bq::Log

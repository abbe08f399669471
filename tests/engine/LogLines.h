#pragma once
// Captures the engine log's error lines for the life of the object (and keeps stderr quiet).
#include <string>
#include <string_view>
#include <vector>

#include "engine/Log.h"

namespace bq::test {

struct LogLines {
  std::vector<std::string> errors;
  LogLines() {
    Log::SetQuiet(true);
    Log::SetSink(
        [](void* self, bool isError, std::string_view text) {
          if (isError) static_cast<LogLines*>(self)->errors.emplace_back(text);
        },
        this);
  }
  ~LogLines() { Log::SetSink(nullptr, nullptr); }
  LogLines(const LogLines&) = delete;
  LogLines& operator=(const LogLines&) = delete;
};

}  // namespace bq::test

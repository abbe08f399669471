#pragma once
// Shared by the scene-helper tests (fitting helpers, draggable objects, camera manager, share):
// the log's lines and a folder of the test's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Log.h"

namespace bq::test {

// Collects the log's lines (main thread only) and keeps standard error quiet.
class HelperLog {
 public:
  HelperLog() {
    Log::SetQuiet(true);
    Log::SetSink(&HelperLog::Collect, this);
  }
  ~HelperLog() { Log::SetSink(nullptr, nullptr); }
  HelperLog(const HelperLog&) = delete;
  HelperLog& operator=(const HelperLog&) = delete;

  int Count(std::string_view text) const {
    int count = 0;
    for (const auto& [isError, line] : lines) count += line == text ? 1 : 0;
    return count;
  }
  int CountContaining(std::string_view part, bool errorsOnly = false) const {
    int count = 0;
    for (const auto& [isError, line] : lines) {
      if ((!errorsOnly || isError) && line.find(part) != std::string::npos) ++count;
    }
    return count;
  }
  void Clear() { lines.clear(); }

  std::vector<std::pair<bool, std::string>> lines;

 private:
  static void Collect(void* context, bool isError, std::string_view text) {
    static_cast<HelperLog*>(context)->lines.emplace_back(isError, std::string(text));
  }
};

// A fresh folder under the system's temporary folder, removed with the value.
class TestFolder {
 public:
  explicit TestFolder(const std::string& prefix) {
    static std::atomic<int> serial{0};
    path = std::filesystem::temp_directory_path() /
           (prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(serial.fetch_add(1)));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~TestFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  std::filesystem::path path;
};

}  // namespace bq::test

#pragma once
// End-to-end runs: a real binquake process, headless and paced to the wall clock, driven by a
// script, with its own settings, data and cache folders and log file. The dump lines it prints
// are read on a thread of their own as they come, with the time they arrived, so that a test can
// wait for one while the game runs (and start a second game when the first has made its room).
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace bq::test {

// A script for the runner (engine/runner/Script.h), step by step.
class ScriptBuilder {
 public:
  ScriptBuilder& Press(double t, const std::string& operation);
  ScriptBuilder& Type(double t, const std::string& field, const std::string& text);
  ScriptBuilder& Select(double t, const std::string& field, int value);
  ScriptBuilder& Drag(double t, float fromX, float fromY, float toX, float toY, double seconds);
  ScriptBuilder& Dump(double t, const std::string& label);
  ScriptBuilder& Quit(double t);
  const nlohmann::json& Steps() const { return steps_; }

 private:
  nlohmann::json steps_ = nlohmann::json::array();
};

struct GameOptions {
  std::string roomService;       // HOST:PORT
  std::uint64_t seed = 1;
  bool realtime = true;
  std::vector<std::string> settings;  // --set KEY=VALUE
};

class GameProcess {
 public:
  GameProcess(std::string name, std::filesystem::path folder);
  ~GameProcess();
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;

  bool Start(const ScriptBuilder& script, const GameOptions& options);
  // The dump with this label, waiting for it up to `timeout` while the game runs.
  std::optional<nlohmann::json> WaitForDump(const std::string& label, std::chrono::milliseconds timeout);
  // When the dump with this label arrived (steady clock), if it did.
  std::optional<std::chrono::steady_clock::time_point> DumpArrival(const std::string& label) const;
  // Waits for the exit; kills the game after `timeout`. The exit status, -1 when killed.
  int Wait(std::chrono::milliseconds timeout);
  void Kill();
  // SIGSTOP / SIGCONT: the game stops dead, as a device whose app is frozen, and goes on later.
  void Pause();
  void Resume();

  const std::string& Name() const { return name_; }
  // When Start spawned the process (steady clock).
  std::chrono::steady_clock::time_point LaunchTime() const { return launched_; }
  // The engine log (complete once the game has exited).
  std::vector<std::string> LogLines() const;
  bool LogHas(const std::string& text) const;
  // The analytics events the game wrote (data dir, analytics/events.jsonl).
  std::vector<nlohmann::json> AnalyticsEvents() const;
  bool HasEvent(const std::string& name, const std::string& parameterName = {},
                const std::string& parameterValue = {}) const;

 private:
  void ReadOutput(int fd);

  std::string name_;
  std::filesystem::path folder_;
  pid_t pid_ = 0;
  std::chrono::steady_clock::time_point launched_;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  struct Dump {
    std::chrono::steady_clock::time_point arrival;
    nlohmann::json state;
  };
  std::vector<Dump> dumps_;
  bool outputClosed_ = false;
};

// A fresh folder for one test under the system's temporary folder, removed with it.
class TestFolder {
 public:
  explicit TestFolder(const std::string& name);
  ~TestFolder();
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The programs of this build.
std::string GameProgram();
std::string RoomdProgram();

}  // namespace bq::test

#pragma once
// The game program run by a test, as a person or a script would start it from the shell, on
// roomservice/process's ChildProcess (killed with the object, so a failed test leaves nothing
// running). A headless run gets its own settings, data and cache folders and log file in the
// folder given, and a script; the dump lines it prints are read on a thread of their own as they
// come, with the time they arrived, so that a test can wait for one while the game runs (and start
// a second game when the first has made its room), or run the game to its end and read its exit
// status, dumps and standard error. RunProgram runs either program of this build with arguments
// of the test's own (--version, usage errors).
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "roomservice/process/ChildProcess.h"

namespace bq::test {

// A script for the runner (engine/runner/Script.h), step by step.
class ScriptBuilder {
 public:
  ScriptBuilder& Press(double t, const std::string& operation);
  ScriptBuilder& Type(double t, const std::string& field, const std::string& text);
  ScriptBuilder& Select(double t, const std::string& field, int value);
  ScriptBuilder& Drag(double t, float fromX, float fromY, float toX, float toY, double seconds);
  // One finger's touch phase ("began", "moved", "ended") at a world point: a piece can be held.
  ScriptBuilder& Touch(double t, const std::string& phase, float x, float y);
  ScriptBuilder& Dump(double t, const std::string& label);
  ScriptBuilder& Quit(double t);
  const nlohmann::json& Steps() const { return steps_; }

 private:
  nlohmann::json steps_ = nlohmann::json::array();
};

struct GameOptions {
  std::string roomService;  // HOST:PORT
  std::uint64_t seed = 1;
  bool realtime = true;                     // --realtime: paced to the wall clock (for runs that talk to a service)
  bool withAds = false;                     // false: --set withAds=false; true: the game's own default (ads on)
  std::vector<std::string> settings;        // --set KEY=VALUE
  std::vector<std::string> extraArguments;  // after all the others
  std::vector<std::string> environment;     // NAME=VALUE over the test's environment
};

// A program run to its end: its exit status (-1 after a signal or when it could not start), its
// standard output and its standard error.
struct ProgramRun {
  int exitStatus = -1;
  std::string output;
  std::string errors;
};

class GameProcess {
 public:
  GameProcess(std::string name, std::filesystem::path folder);
  ~GameProcess();
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;

  // Starts the game headless with the script (written to the folder as script.json).
  bool Start(const ScriptBuilder& script, const GameOptions& options);
  bool Start(const std::string& scriptText, const GameOptions& options);
  // Start, then Wait: the exit status (-1 when it could not start or was killed at `timeout`)
  // and what the game wrote.
  ProgramRun Run(const std::string& scriptText, const GameOptions& options,
                 std::chrono::milliseconds timeout = std::chrono::minutes(2));
  // The dump with this label, waiting for it up to `timeout` while the game runs.
  std::optional<nlohmann::json> WaitForDump(const std::string& label, std::chrono::milliseconds timeout);
  // When the dump with this label arrived (steady clock), if it did.
  std::optional<std::chrono::steady_clock::time_point> DumpArrival(const std::string& label) const;
  // Every dump printed so far, in order.
  std::vector<nlohmann::json> Dumps() const;
  // Waits for the exit; kills the game after `timeout`. The exit status, -1 when killed.
  int Wait(std::chrono::milliseconds timeout);
  void Kill();
  // SIGSTOP / SIGCONT: the game stops dead, as a device whose app is frozen, and goes on later.
  // Pause returns once the game has stopped (false when it did not).
  bool Pause();
  void Resume();

  const std::string& Name() const { return name_; }
  const std::filesystem::path& Folder() const { return folder_; }
  // When Start spawned the process (steady clock).
  std::chrono::steady_clock::time_point LaunchTime() const { return process_.StartTime(); }
  // Standard output and error as the game wrote them (complete once it has exited; standard
  // error is also written to the folder's stderr.txt then).
  std::string Output() const { return process_.Output(); }
  std::string Errors() const { return process_.Errors(); }
  // The engine log (complete once the game has exited), whole and by lines.
  std::string Log() const;
  std::vector<std::string> LogLines() const;
  bool LogHas(const std::string& text) const;
  // The analytics events the game wrote (data dir, analytics/events.jsonl).
  std::vector<nlohmann::json> AnalyticsEvents() const;
  bool HasEvent(const std::string& name, const std::string& parameterName = {},
                const std::string& parameterValue = {}) const;

 private:
  // Writes the standard error of a game that has ended into the folder's stderr.txt.
  void KeepErrors() const;

  std::string name_;
  std::filesystem::path folder_;
  roomservice::process::ChildProcess process_;
  bool started_ = false;
};

// Runs `arguments` (the program first; no shell) with `environment` entries (NAME=VALUE) over
// the test's environment, and waits for its end (killed after `timeout`).
ProgramRun RunProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {},
                      std::chrono::milliseconds timeout = std::chrono::minutes(2));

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

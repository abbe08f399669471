#include "e2e/support/GameProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>
#include <sstream>

extern char** environ;

namespace bq::test {

std::string GameProgram() { return BINQUAKE_GAME_PATH; }
std::string RoomdProgram() { return BINQUAKE_ROOMD_PATH; }

// ---- scripts -------------------------------------------------------------------------------------

ScriptBuilder& ScriptBuilder::Press(double t, const std::string& operation) {
  steps_.push_back({{"t", t}, {"press", operation}});
  return *this;
}

ScriptBuilder& ScriptBuilder::Type(double t, const std::string& field, const std::string& text) {
  steps_.push_back({{"t", t}, {"type", field}, {"text", text}});
  return *this;
}

ScriptBuilder& ScriptBuilder::Select(double t, const std::string& field, int value) {
  steps_.push_back({{"t", t}, {"select", field}, {"value", value}});
  return *this;
}

ScriptBuilder& ScriptBuilder::Drag(double t, float fromX, float fromY, float toX, float toY, double seconds) {
  steps_.push_back({{"t", t}, {"drag", {{"id", 0}, {"from", {fromX, fromY}}, {"to", {toX, toY}}, {"seconds", seconds}}}});
  return *this;
}

ScriptBuilder& ScriptBuilder::Dump(double t, const std::string& label) {
  steps_.push_back({{"t", t}, {"dump", label}});
  return *this;
}

ScriptBuilder& ScriptBuilder::Quit(double t) {
  steps_.push_back({{"t", t}, {"quit", true}});
  return *this;
}

// ---- the game process ----------------------------------------------------------------------------

GameProcess::GameProcess(std::string name, std::filesystem::path folder)
    : name_(std::move(name)), folder_(std::move(folder)) {}

GameProcess::~GameProcess() {
  Kill();
  if (reader_.joinable()) reader_.join();
}

bool GameProcess::Start(const ScriptBuilder& script, const GameOptions& options) {
  std::filesystem::create_directories(folder_);
  const std::string scriptPath = (folder_ / "script.json").string();
  {
    std::ofstream file(scriptPath);
    file << script.Steps().dump(1);
  }
  std::vector<std::string> arguments = {GameProgram(),
                                        "--headless",
                                        "--seed", std::to_string(options.seed),
                                        "--script", scriptPath,
                                        "--settings-dir", (folder_ / "settings").string(),
                                        "--data-dir", (folder_ / "data").string(),
                                        "--cache-dir", (folder_ / "cache").string(),
                                        "--log-file", (folder_ / "game.log").string(),
                                        "--set", "withAds=false"};
  if (options.realtime) arguments.push_back("--realtime");
  if (!options.roomService.empty()) {
    arguments.push_back("--room-service");
    arguments.push_back(options.roomService);
  }
  for (const std::string& setting : options.settings) {
    arguments.push_back("--set");
    arguments.push_back(setting);
  }
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return false;
  const std::string errors = (folder_ / "stderr.txt").string();
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&files, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&files, pipeEnds[0]);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  launched_ = std::chrono::steady_clock::now();
  int spawned = posix_spawn(&pid_, argv[0], &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  close(pipeEnds[1]);
  if (spawned != 0) {
    close(pipeEnds[0]);
    pid_ = 0;
    return false;
  }
  reader_ = std::thread([this, fd = pipeEnds[0]] { ReadOutput(fd); });
  return true;
}

void GameProcess::ReadOutput(int fd) {
  std::string pending;
  char buffer[4096];
  for (;;) {
    ssize_t count = read(fd, buffer, sizeof buffer);
    if (count <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(count));
    std::size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      nlohmann::json state = nlohmann::json::parse(line, nullptr, false);
      if (state.is_discarded() || !state.is_object()) continue;
      std::lock_guard lock(mutex_);
      dumps_.push_back({std::chrono::steady_clock::now(), std::move(state)});
      arrived_.notify_all();
    }
  }
  close(fd);
  std::lock_guard lock(mutex_);
  outputClosed_ = true;
  arrived_.notify_all();
}

std::optional<nlohmann::json> GameProcess::WaitForDump(const std::string& label, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  std::optional<nlohmann::json> found;
  arrived_.wait_for(lock, timeout, [&] {
    for (const Dump& dump : dumps_) {
      if (dump.state.value("dump", "") == label) {
        found = dump.state;
        return true;
      }
    }
    return outputClosed_;
  });
  return found;
}

std::optional<std::chrono::steady_clock::time_point> GameProcess::DumpArrival(const std::string& label) const {
  std::lock_guard lock(mutex_);
  for (const Dump& dump : dumps_) {
    if (dump.state.value("dump", "") == label) return dump.arrival;
  }
  return std::nullopt;
}

int GameProcess::Wait(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return -1;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = 0;
      if (reader_.joinable()) reader_.join();
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  Kill();
  return -1;
}

void GameProcess::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = 0;
  if (reader_.joinable()) reader_.join();
}

void GameProcess::Pause() {
  if (pid_ > 0) kill(pid_, SIGSTOP);
}

void GameProcess::Resume() {
  if (pid_ > 0) kill(pid_, SIGCONT);
}

std::vector<std::string> GameProcess::LogLines() const {
  std::vector<std::string> lines;
  std::ifstream file(folder_ / "game.log");
  std::string line;
  while (std::getline(file, line)) lines.push_back(line);
  return lines;
}

bool GameProcess::LogHas(const std::string& text) const {
  for (const std::string& line : LogLines()) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

std::vector<nlohmann::json> GameProcess::AnalyticsEvents() const {
  std::vector<nlohmann::json> events;
  std::ifstream file(folder_ / "data" / "analytics" / "events.jsonl");
  std::string line;
  while (std::getline(file, line)) {
    nlohmann::json event = nlohmann::json::parse(line, nullptr, false);
    if (!event.is_discarded()) events.push_back(std::move(event));
  }
  return events;
}

bool GameProcess::HasEvent(const std::string& name, const std::string& parameterName,
                           const std::string& parameterValue) const {
  for (const nlohmann::json& event : AnalyticsEvents()) {
    if (event.value("name", "") != name) continue;
    if (parameterName.empty()) return true;
    if (!event.contains("parameter")) continue;
    const nlohmann::json& parameter = event["parameter"];
    if (parameter.value("name", "") == parameterName &&
        (parameterValue.empty() || parameter.value("value", "") == parameterValue)) {
      return true;
    }
  }
  return false;
}

// ---- folders -------------------------------------------------------------------------------------

TestFolder::TestFolder(const std::string& name) {
  std::string pattern = (std::filesystem::temp_directory_path() / ("binquake-e2e-" + name + "-XXXXXX")).string();
  path_ = mkdtemp(pattern.data());
}

TestFolder::~TestFolder() {
  // Kept for a look when the test failed.
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  if (test && test->result()->Failed()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace bq::test

#pragma once
// A binquake-roomd process on loopback for one test: a free port (the server picks it and writes
// its port file), short time-outs so failure paths end in about a second, stopped with the test.
// Header-only, so that the game's unit tests (which link only the game) can use it too.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace bq::test {

class RoomdProcess {
 public:
  // `program`: the binquake-roomd to run; `folder`: where its port file and log go.
  RoomdProcess(std::string program, std::filesystem::path folder) : program_(std::move(program)), folder_(std::move(folder)) {}
  ~RoomdProcess() { Kill(); }
  RoomdProcess(const RoomdProcess&) = delete;
  RoomdProcess& operator=(const RoomdProcess&) = delete;

  // Starts it and waits for its port file; false when it did not come up within five seconds.
  // `extraArguments` go after the usual ones (limits a test tightens, for example).
  bool Start(std::uint32_t peerTimeoutMs = 1000, const std::vector<std::string>& extraArguments = {}) {
    std::filesystem::create_directories(folder_);
    const std::string portFile = (folder_ / "roomd.port").string();
    std::filesystem::remove(portFile);
    logPath_ = (folder_ / "roomd.log").string();
    std::vector<std::string> arguments = {program_, "--bind", "127.0.0.1", "--port", "0", "--internal-port-base", "0",
                                          "--listeners", "1", "--regions", "eu,us", "--peer-timeout-ms",
                                          std::to_string(peerTimeoutMs), "--lobby-update-ms", "50",
                                          "--shutdown-grace-ms", "100", "--port-file", portFile};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, logPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
    int spawned = posix_spawn(&pid_, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) {
      pid_ = 0;
      return false;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream file(portFile);
      unsigned value = 0;
      if (file >> value && value > 0) {
        port_ = static_cast<std::uint16_t>(value);
        return true;
      }
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = 0;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Kill();
    return false;
  }

  // SIGKILL: the server says goodbye to nobody, as when its machine goes away.
  void Kill() { Signal(SIGKILL); }
  void Stop() { Signal(SIGTERM); }

  bool IsRunning() const { return pid_ > 0; }
  std::uint16_t Port() const { return port_; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string ReadLog() const {
    std::ifstream file(logPath_);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

 private:
  void Signal(int signal) {
    if (pid_ <= 0) return;
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = 0;
  }

  std::string program_;
  std::filesystem::path folder_;
  std::string logPath_;
  pid_t pid_ = 0;
  std::uint16_t port_ = 0;
};

}  // namespace bq::test

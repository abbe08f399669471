#pragma once
// A binquake-roomd process on loopback for one test: a free port (the server picks it and writes
// its port file), short time-outs so failure paths end in about a second, killed with the object
// (a ChildProcess of its own). Header-only (with roomservice_process), so that the game's unit
// tests can use it too.
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "roomservice/process/ChildProcess.h"

namespace bq::test {

class RoomdProcess {
 public:
  // `program`: the binquake-roomd to run; `folder`: where its port file and log go.
  RoomdProcess(std::string program, std::filesystem::path folder)
      : program_(std::move(program)), folder_(std::move(folder)) {}
  RoomdProcess(const RoomdProcess&) = delete;
  RoomdProcess& operator=(const RoomdProcess&) = delete;

  // Starts it and waits for its port file; false when it did not come up within five seconds.
  // `extraArguments` go after the usual ones (limits a test tightens, for example).
  bool Start(std::uint32_t peerTimeoutMs = 1000, const std::vector<std::string>& extraArguments = {}) {
    std::filesystem::create_directories(folder_);
    const std::string portFile = (folder_ / "roomd.port").string();
    std::filesystem::remove(portFile);
    logPath_ = (folder_ / "roomd.log").string();
    std::vector<std::string> arguments = {program_,
                                          "--bind",
                                          "127.0.0.1",
                                          "--port",
                                          "0",
                                          "--internal-port-base",
                                          "0",
                                          "--listeners",
                                          "1",
                                          "--regions",
                                          "eu,us",
                                          "--peer-timeout-ms",
                                          std::to_string(peerTimeoutMs),
                                          "--lobby-update-ms",
                                          "50",
                                          "--shutdown-grace-ms",
                                          "100",
                                          "--port-file",
                                          portFile,
                                          "--drain-timeout-s",
                                          "0"};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    roomservice::process::SpawnOptions spawn;
    spawn.arguments = std::move(arguments);
    spawn.outputFile = logPath_;
    roomservice::process::Started started = process_.StartAndWaitForPort(
        spawn, [&] { return roomservice::process::ReadPortFile(portFile); }, std::chrono::seconds(5));
    port_ = started.port;
    if (started.outcome == roomservice::process::WaitOutcome::Serving) return true;
    Kill();
    return false;
  }

  // SIGKILL: the server says goodbye to nobody, as when its machine goes away.
  void Kill() { process_.Kill(); }
  void Stop() { process_.Stop(SIGTERM); }  // at once: it runs with no drain time
  // The service stops answering (SIGSTOP) and answers again (SIGCONT): a request sent meanwhile
  // stays under way for as long as a test needs to look at it. Pause returns once the service has
  // stopped (false when it did not), so that nothing sent after it is answered before Resume.
  bool Pause() { return process_.Pause(); }
  void Resume() { process_.Resume(); }

  bool IsRunning() { return process_.IsRunning(); }
  std::uint16_t Port() const { return port_; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string ReadLog() const {
    std::ifstream file(logPath_);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

 private:
  std::string program_;
  std::filesystem::path folder_;
  std::string logPath_;
  roomservice::process::ChildProcess process_;
  std::uint16_t port_ = 0;
};

}  // namespace bq::test

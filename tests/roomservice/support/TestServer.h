#pragma once
// Runs a real binquake-roomd process on loopback for a test, with short time-outs so the
// failure paths finish in seconds. The port comes from the server's port file, so tests
// running in parallel never fight over ports.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace roomservice::testing {

struct TestServerOptions {
  std::vector<std::string> regions = {"eu", "us"};
  int listeners = 2;
  std::uint32_t peerTimeoutMs = 1000;
  std::uint16_t port = 0;  // 0: a free port
  // How long SIGTERM lets rooms run on; 0 stops at once (so every test ends quickly); -1
  // gives none (the program's default, or a config file's).
  int drainTimeoutSeconds = 0;
  std::vector<std::string> extraArguments;
  // Opens the WebSocket door on a free TCP port (WebSocketPort()).
  bool webSocketDoor = false;
};

class TestServer {
 public:
  explicit TestServer(TestServerOptions options = {});
  ~TestServer();  // SIGTERM and wait

  // Starts the process and waits for its port file; false if it did not come up.
  bool Start();
  void Stop();              // SIGTERM, then wait for the exit
  void Kill();              // SIGKILL: no goodbye to anyone
  void Signal(int signal);  // e.g. SIGSTOP and SIGCONT to pause the process
  int Wait();               // exit status (-1 if not running)
  bool IsRunning() const { return pid > 0; }
  // True once the process has ended by itself; its status then in ExitStatus() (also
  // after a Start() that failed because the process exited).
  bool HasExited();
  int ExitStatus() const { return exitStatus; }

  pid_t Pid() const { return pid; }
  // The process's resident memory (VmRSS of /proc/<pid>/status), in KiB; 0 if unknown.
  long ResidentKiB() const;
  std::uint16_t Port() const { return port; }
  std::uint16_t WebSocketPort() const { return webSocketPort; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port); }
  const std::string& LogPath() const { return logPath; }
  std::string ReadLog() const;

 private:
  bool StartOnce();

  TestServerOptions options;
  std::string directory;
  std::string logPath;
  pid_t pid = 0;
  std::uint16_t port = 0;
  std::uint16_t webSocketPort = 0;
  int exitStatus = -1;
};

// The binquake-roomd this test build uses ($BINQUAKE_TEST_ROOMD, if set, instead).
std::string RoomdPath();

}  // namespace roomservice::testing

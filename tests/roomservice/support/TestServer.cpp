/*
 * Starts a server process with a temporary directory of its own, learns its port from a file there
 * and ends it with signals. Start makes up to three attempts through StartOnce when a WebSocket
 * port has to be picked, otherwise one. pid tells the other methods whether there is a process to
 * act on; Stop, Kill, Wait and a HasExited that finds the end set it back to 0. The port of a
 * successful start is kept, so a later Start asks for the same one.
 */
#include "TestServer.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "roomservice/process/ChildProcess.h"

namespace roomservice::testing {

// BINQUAKE_TEST_ROOMD runs the same tests against another build of the program (the package's).
std::string RoomdPath() {
  const char* other = std::getenv("BINQUAKE_TEST_ROOMD");
  return other && *other ? other : BINQUAKE_ROOMD_PATH;
}

TestServer::TestServer(TestServerOptions options) : options(std::move(options)) {
  // mkdtemp replaces the X characters in place, so this must be a writable array. The unique
  // directory keeps the port files and logs of parallel tests apart.
  char pattern[] = "/tmp/roomd-test-XXXXXX";
  directory = mkdtemp(pattern);
  logPath = directory + "/roomd.log";
  // Plain options would name the parameter, which has been moved from.
  port = this->options.port;
}

TestServer::~TestServer() {
  // The process has to be gone before its files are, and rmdir removes only an empty directory, so
  // both files go first.
  Stop();
  std::remove((directory + "/port").c_str());
  std::remove(logPath.c_str());
  rmdir(directory.c_str());
}

bool TestServer::Start() {
  if (!options.webSocketDoor) return StartOnce();
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Another process may take the port before the server does: then try again.
    webSocketPort = process::FreeTcpPort();
    // Cleared so that any other value below comes from this attempt. A process that exited leads
    // to a new port and another try; a time-out leaves -1 and ends the loop.
    exitStatus = -1;
    if (webSocketPort != 0 && StartOnce()) return true;
    if (exitStatus == -1) return false;  // it did not end by itself: not a taken port
  }
  return false;
}

bool TestServer::StartOnce() {
  const std::string portFile = directory + "/port";
  // A port file left by an earlier run would be taken for the new server's answer.
  std::remove(portFile.c_str());
  std::string regions;
  // Joins the names with commas: "eu" and "us" become "eu,us".
  for (const std::string& region : options.regions) regions += (regions.empty() ? "" : ",") + region;
  std::vector<std::string> arguments = {RoomdPath(),
                                        "--bind",
                                        "127.0.0.1",
                                        "--port",
                                        std::to_string(port),
                                        "--internal-port-base",
                                        "0",
                                        "--listeners",
                                        std::to_string(options.listeners),
                                        "--regions",
                                        regions,
                                        "--peer-timeout-ms",
                                        std::to_string(options.peerTimeoutMs),
                                        "--lobby-update-ms",
                                        "50",
                                        "--shutdown-grace-ms",
                                        "100",
                                        "--port-file",
                                        portFile};
  if (options.drainTimeoutSeconds >= 0)
    arguments.insert(arguments.end(), {"--drain-timeout-s", std::to_string(options.drainTimeoutSeconds)});
  if (options.webSocketDoor) arguments.insert(arguments.end(), {"--ws-port", std::to_string(webSocketPort)});
  arguments.insert(arguments.end(), options.extraArguments.begin(), options.extraArguments.end());
  process::SpawnOptions spawn;
  spawn.arguments = std::move(arguments);
  spawn.outputFile = logPath;
  const process::Started started = process::StartAndWaitForPort(
      spawn, [&] { return process::ReadPortFile(portFile); }, std::chrono::seconds(10));
  // Set before the switch because Kill() in the time-out case acts on pid.
  pid = started.pid;
  switch (started.outcome) {
    case process::WaitOutcome::Serving: port = started.port; return true;
    case process::WaitOutcome::Exited: exitStatus = started.exitStatus; return false;
    case process::WaitOutcome::TimedOut: Kill(); return false;
    case process::WaitOutcome::NotStarted: return false;
  }
  return false;
}

void TestServer::Stop() {
  process::StopAndWait(pid, SIGTERM);
  pid = 0;
}

void TestServer::Kill() {
  process::StopAndWait(pid, SIGKILL);
  pid = 0;
}

// Without a process the answer is true, also before the first Start(). Clearing pid keeps later
// calls from signalling a number the system may have given to another process.
bool TestServer::HasExited() {
  if (pid <= 0) return true;
  if (!process::HasExited(pid, &exitStatus)) return false;
  pid = 0;
  return true;
}

void TestServer::Signal(int signal) {
  if (pid <= 0) return;
  // A stop is complete only once every thread of the server has stopped.
  if (signal == SIGSTOP) {
    process::PauseAndWaitStopped(pid);
    return;
  }
  kill(pid, signal);
}

// Returns the status without storing it, so ExitStatus() does not change.
int TestServer::Wait() {
  const int status = process::StopAndWait(pid, 0);
  pid = 0;
  return status;
}

// A line such as "VmRSS:   5120 kB" gives 5120: strtol starts after the six characters of the
// label, skips the blanks and stops at the unit.
long TestServer::ResidentKiB() const {
  if (pid <= 0) return 0;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return 0;
}

std::string TestServer::ReadLog() const {
  std::ifstream file(logPath);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace roomservice::testing

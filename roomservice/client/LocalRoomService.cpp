#include "roomservice/client/LocalRoomService.h"

#include <unistd.h>

#include <chrono>
#include <climits>
#include <thread>

#include "roomservice/client/ClientConnection.h"
#include "roomservice/process/ChildProcess.h"

namespace roomservice {

namespace {

bool IsExecutable(const std::string& path) { return !path.empty() && access(path.c_str(), X_OK) == 0; }

}  // namespace

std::string FindRoomServiceBinary(const std::string& executable) {
  const std::size_t slash = executable.rfind('/');
  if (slash == std::string::npos) return "";
  const std::string folder = executable.substr(0, slash + 1);
  // Installed, the service sits beside the game; in the build tree each program has a folder
  // of its own under apps/. Both are found from where the game is, so no build path is kept.
  for (const std::string& candidate : {folder + "binquake-roomd", folder + "../binquake-roomd/binquake-roomd"}) {
    if (IsExecutable(candidate)) return candidate;
  }
  return "";
}

std::string FindRoomServiceBinary() {
  char self[PATH_MAX] = {0};
  const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (length <= 0) return "";
  return FindRoomServiceBinary(std::string(self, static_cast<std::size_t>(length)));
}

LocalRoomServiceResult EnsureLocalRoomService(const LocalRoomServiceOptions& options) {
  LocalRoomServiceResult result;
  std::string host;
  std::uint16_t port = 0;
  std::optional<std::uint32_t> ip;
  if (!ParseServerAddress(options.address, host, port) || !(ip = ParseIpv4(host))) {
    result.status = LocalRoomServiceStatus::BadAddress;
    result.message = "not an IPv4 address with a port: " + options.address;
    return result;
  }
  // ENet keeps addresses in network byte order: the first byte in memory is the first octet.
  const auto* octets = reinterpret_cast<const unsigned char*>(&*ip);
  if (octets[0] != 127) {
    result.status = LocalRoomServiceStatus::NotLocal;
    result.message = options.address + " is not on this machine; nothing started";
    return result;
  }
  if (ProbeRoomService(options.address, options.probeTimeoutMs)) {
    result.status = LocalRoomServiceStatus::AlreadyRunning;
    result.message = "a room service answers at " + options.address;
    return result;
  }
  const std::string program = options.serverPath.empty() ? FindRoomServiceBinary() : options.serverPath;
  if (!IsExecutable(program)) {
    result.status = LocalRoomServiceStatus::NotFound;
    result.message = "no binquake-roomd program found" + (program.empty() ? std::string() : " at " + program);
    return result;
  }

  process::SpawnOptions spawn;
  spawn.arguments = {program, "--bind", host, "--port", std::to_string(port), "--idle-exit-s",
                     std::to_string(options.idleExitSeconds), "--listeners", std::to_string(options.listeners),
                     // It serves the players of this machine: when they go (their session
                     // ends), so does it, without waiting for their rooms.
                     "--drain-timeout-s", "0"};
  spawn.arguments.insert(spawn.arguments.end(), options.extraArguments.begin(), options.extraArguments.end());
  spawn.outputFile = options.logFile;
  // A session of its own: closing the terminal or Ctrl-C in the first window leaves the
  // service running for the second one.
  spawn.newSession = true;
  // The service outlives the game: it must hold none of the game's files and sockets open
  // (the settings store, logs, the game's own connection), whatever flags they were opened with.
  spawn.closeInheritedDescriptors = true;
  // Each probe waits up to 100 ms for an answer itself.
  const process::Started started = process::StartAndWaitForPort(
      spawn, [&] { return ProbeRoomService(options.address, 100) ? port : std::uint16_t{0}; },
      std::chrono::milliseconds(options.startTimeoutMs), std::chrono::milliseconds(0));
  switch (started.outcome) {
    case process::WaitOutcome::NotStarted:
      result.status = LocalRoomServiceStatus::SpawnFailed;
      result.message = "cannot start " + program;
      return result;
    case process::WaitOutcome::Exited:
      // Exited already: most likely another window's service took the port first.
      if (ProbeRoomService(options.address, options.probeTimeoutMs)) {
        result.status = LocalRoomServiceStatus::AlreadyRunning;
        result.message = "another room service took " + options.address;
      } else {
        result.status = LocalRoomServiceStatus::NoAnswer;
        result.message = program + " exited at once";
      }
      return result;
    case process::WaitOutcome::Serving:
      result.pid = started.pid;
      result.status = LocalRoomServiceStatus::Started;
      result.message = "started " + program + " on " + options.address;
      return result;
    case process::WaitOutcome::TimedOut: result.pid = started.pid; break;
  }
  result.status = LocalRoomServiceStatus::NoAnswer;
  result.message = program + " did not answer in time";
  return result;
}

}  // namespace roomservice

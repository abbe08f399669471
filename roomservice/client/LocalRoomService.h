#pragma once
// The embedded default: make sure a room service answers on this machine, so two game
// windows on one machine meet with no set-up. If nothing answers at the address, the
// binquake-roomd program found next to the running executable is started (posix_spawn with
// an argument vector, never a shell) in a session of its own, so it outlives the window
// that started it; it exits by itself after a while without clients.
//
// Blocking: takes up to probeTimeoutMs when a service answers, up to startTimeoutMs more
// when one has to be started. Call it before connecting, from any thread.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "roomservice/client/RoomClient.h"

namespace roomservice {

struct LocalRoomServiceOptions {
  std::string address = DEFAULT_SERVER_ADDRESS;  // must be a loopback IPv4 address with a port
  std::string serverPath;                        // "" : FindRoomServiceBinary()
  std::vector<std::string> extraArguments;       // passed to binquake-roomd after the defaults
  std::string logFile;                           // the service's output; "" discards it
  int listeners = 1;                             // two windows on one machine need no more
  std::uint32_t probeTimeoutMs = 300;
  std::uint32_t startTimeoutMs = 5000;
  unsigned idleExitSeconds = 600;
};

enum class LocalRoomServiceStatus {
  AlreadyRunning,  // something answered at the address
  Started,         // binquake-roomd was started and answers now
  NotLocal,        // the address is not on this machine: nothing is probed or started
  BadAddress,
  NotFound,  // no binquake-roomd program to start
  SpawnFailed,
  NoAnswer,  // started, but it did not answer in time (or exited)
};

struct LocalRoomServiceResult {
  LocalRoomServiceStatus status = LocalRoomServiceStatus::NoAnswer;
  pid_t pid = 0;        // the started process (Started, NoAnswer)
  std::string message;  // what happened, for the log
};

LocalRoomServiceResult EnsureLocalRoomService(const LocalRoomServiceOptions& options = {});

// Whether this platform can start a room service on its own machine at all: false in a browser,
// which can neither start a program nor reach one over UDP (its connection goes to the page's
// door), so a game there never looks for one.
bool CanStartLocalRoomService();

// True when an ENet server accepts a connection at "host:port" within the time-out.
bool ProbeRoomService(const std::string& address, std::uint32_t timeoutMs);

// binquake-roomd beside `executable` (installed) or in ../binquake-roomd/ (the build tree's
// apps/ layout); "" when neither exists. Without an argument: beside the running program.
std::string FindRoomServiceBinary(const std::string& executable);
std::string FindRoomServiceBinary();

}  // namespace roomservice

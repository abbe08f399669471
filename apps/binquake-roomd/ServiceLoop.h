#pragma once
// The main thread of binquake-roomd once it serves: it waits for signals (blocked in every
// thread, taken here only) and for the idle time, and decides when and how the service stops.
//
// - SIGTERM drains: no new rooms, the running ones go on until they end or the drain time is up,
//   then the service stops. A drain time of 0 stops at once. A second SIGTERM (or SIGINT) while
//   draining stops at once.
// - SIGINT stops at once.
// - SIGHUP calls onHangUp (the log file is reopened) and the service goes on.

#include <signal.h>

#include <cstdint>
#include <functional>
#include <string>

#include "roomservice/server/RoomServer.h"

struct ServiceLoopOptions {
  unsigned idleExitSeconds = 0;  // stop after this long without clients or rooms (0: never)
  std::uint32_t drainTimeoutMs = 0;
  std::function<void()> onDrain;   // the drain has begun
  std::function<void()> onHangUp;  // SIGHUP
};

// Blocks SIGTERM, SIGINT and SIGHUP in the calling thread and every thread started after;
// call before any thread starts. Returns the set for ServeUntilStopped.
sigset_t BlockServiceSignals();

// Returns why the service stops, for the last log line ("SIGTERM, drained", "idle for 5 s", ...).
std::string ServeUntilStopped(roomservice::server::RoomServer& server, const sigset_t& signals,
                              const ServiceLoopOptions& options);

/*
 * Waits for signals on the calling thread and decides when the service should end.
 * BlockServiceSignals has to come first, since a signal that is not blocked would take its default
 * action instead of waiting to be collected. ServeUntilStopped then polls for signals and
 * idleness, and hands over to DrainThenStop on a SIGTERM with drain time. Both return a reason;
 * closing the rooms and listeners is left to the caller.
 */
#include "ServiceLoop.h"

#include <spdlog/spdlog.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

const char* SignalName(int signal) {
  switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
  }
}

// The next signal within `wait`, 0 for none.
int NextSignal(const sigset_t& signals, std::chrono::milliseconds wait) {
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
  // A timespec keeps whole seconds apart from a remainder below one billion: 200 ms becomes 0 s
  // and 200,000,000 ns.
  timespec timeout{static_cast<time_t>(nanoseconds / 1'000'000'000), static_cast<long>(nanoseconds % 1'000'000'000)};
  // sigtimedwait gives -1 on a timeout or an interruption. Both become 0, and the caller's loop
  // simply comes round again.
  const int signal = sigtimedwait(&signals, nullptr, &timeout);
  return signal > 0 ? signal : 0;
}

// Calling an empty std::function would throw, so the callback may be left unset.
void HangUp(const ServiceLoopOptions& options) {
  if (options.onHangUp) options.onHangUp();
}

std::string DrainThenStop(roomservice::server::RoomServer& server, const sigset_t& signals,
                          const ServiceLoopOptions& options) {
  // Draining begins before the callback and the log line, so both report a state that already
  // holds.
  server.Drain();
  if (options.onDrain) options.onDrain();
  spdlog::info("SIGTERM received: draining; no new rooms on this node, {} room(s) may end within {} s",
               server.RoomCount(), options.drainTimeoutMs / 1000.0);
  // A steady clock, so that setting the system time neither shortens nor stretches the drain.
  const auto deadline = Clock::now() + std::chrono::milliseconds(options.drainTimeoutMs);
  while (true) {
    // Tested before the deadline: a node without rooms stops at once, and one whose last room ends
    // just in time counts as drained.
    if (server.RoomCount() == 0) {
      spdlog::info("drained: every room has ended");
      return "SIGTERM, drained";
    }
    if (Clock::now() >= deadline) {
      spdlog::info("drain time is up: closing {} room(s); their players are told to move on", server.RoomCount());
      return "SIGTERM, drain time up";
    }
    // A signal ends the wait early; otherwise the rooms and the deadline are looked at about every
    // 100 ms.
    const int signal = NextSignal(signals, std::chrono::milliseconds(100));
    if (signal == SIGHUP) HangUp(options);
    if (signal == SIGTERM || signal == SIGINT) {
      spdlog::info("{} received while draining: stopping now", SignalName(signal));
      return std::string("SIGTERM, then ") + SignalName(signal) + " while draining";
    }
  }
}

}  // namespace

sigset_t BlockServiceSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGHUP);
  // A signal that arrives between this call and the first wait stays pending and is taken then, so
  // a stop requested during the start is not lost.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  return signals;
}

std::string ServeUntilStopped(roomservice::server::RoomServer& server, const sigset_t& signals,
                              const ServiceLoopOptions& options) {
  // Idle time counts from the start, so a service that nobody joins ends as well.
  auto idleSince = Clock::now();
  while (true) {
    const int signal = NextSignal(signals, std::chrono::milliseconds(200));
    if (signal == SIGHUP) HangUp(options);
    // With a drain time of 0 this is skipped, and SIGTERM stops at once below, as SIGINT does.
    if (signal == SIGTERM && options.drainTimeoutMs > 0) return DrainThenStop(server, signals, options);
    if (signal == SIGTERM || signal == SIGINT) {
      spdlog::info("{} received: closing rooms and telling clients", SignalName(signal));
      return SignalName(signal);
    }
    if (options.idleExitSeconds > 0) {
      const auto now = Clock::now();
      // Clients or rooms push the mark forward at each look. With a limit of 5 s and the last
      // client seen at second 100, the loop ends at the first look from second 105 on.
      if (server.ConnectedClients() > 0 || server.RoomCount() > 0) idleSince = now;
      if (now - idleSince >= std::chrono::seconds(options.idleExitSeconds)) {
        spdlog::info("no clients for {} s: exiting", options.idleExitSeconds);
        return "idle for " + std::to_string(options.idleExitSeconds) + " s";
      }
    }
  }
}

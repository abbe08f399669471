/*
 * Starts servers as child processes, optionally pinned to given cores, and waits until they can be
 * used. A node counts as up once its port file yields a port, a redis-server once it answers a
 * PING. Both are launched through the same helper, and the caller keeps the returned pid to end
 * the process with StopProcess.
 */
#include "Processes.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "CpuSets.h"
#include "roomservice/process/ChildProcess.h"
#include "roomservice/server/RedisClient.h"

namespace roomd_load {

namespace {

pid_t Spawn(std::vector<std::string> arguments, const std::string& logFile, const cpu_set_t* cpus) {
  // The child inherits the affinity of the thread that spawns it.
  ScopedAffinity affinity(cpus);
  roomservice::process::SpawnOptions spawn;
  spawn.arguments = std::move(arguments);
  spawn.outputFile = logFile;
  spawn.truncateOutput = true;
  return roomservice::process::Spawn(spawn);
}

}  // namespace

Started StartWithPortFile(std::vector<std::string> arguments, const std::string& logFile, const std::string& portFile,
                          const cpu_set_t* cpus) {
  // A file left by an earlier process would otherwise be read as the new one's port.
  std::remove(portFile.c_str());
  const roomservice::process::Started started = roomservice::process::WaitForPort(
      Spawn(std::move(arguments), logFile, cpus), [&] { return roomservice::process::ReadPortFile(portFile); },
      std::chrono::seconds(10));
  // Still starting after the wait: the caller sees the process without a port.
  return {started.pid, started.port};
}

std::string FindRedisServer() {
  // Only these absolute paths are tried, not PATH; an empty result means none is executable.
  for (const char* candidate : {"/usr/bin/redis-server", "/usr/sbin/redis-server", "/usr/local/bin/redis-server"})
    if (access(candidate, X_OK) == 0) return candidate;
  return "";
}

Started StartRedis(const std::string& program, const std::string& folder, const cpu_set_t* cpus) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    // The port is found but not reserved, so each attempt picks a new one.
    const std::uint16_t port = roomservice::process::FreeTcpPort();
    const pid_t pid = Spawn({program, "--port", std::to_string(port), "--bind", "127.0.0.1", "--save", "",
                             "--appendonly", "no", "--dir", folder, "--daemonize", "no", "--protected-mode", "yes"},
                            folder + "/redis.log", cpus);
    if (pid == 0) return {};
    roomservice::server::RedisClient probe("127.0.0.1", port, "", 200);
    // No port file here: the check yields the known port after PONG and 0 until then. Five
    // attempts of up to five seconds each bound the waiting at about 25 s.
    const roomservice::process::Started started = roomservice::process::WaitForPort(
        pid, [&] { return probe.CommandAnyway({"PING"}).Text() == "PONG" ? port : std::uint16_t{0}; },
        std::chrono::seconds(5));
    if (started.outcome == roomservice::process::WaitOutcome::Serving) return {pid, port};
    // Exited: most likely the port was taken meanwhile; try another.
    if (started.outcome == roomservice::process::WaitOutcome::TimedOut) StopProcess(pid);
  }
  return {};
}

void StopProcess(pid_t pid) { roomservice::process::StopAndWait(pid, SIGTERM); }

}  // namespace roomd_load

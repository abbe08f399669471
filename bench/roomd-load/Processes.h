#pragma once
// The processes a load run starts on loopback: binquake-roomd nodes and, for a region of
// several nodes, a redis-server (free port, temporary folder, nothing saved to disk).

#include <sched.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace roomd_load {

struct Started {
  pid_t pid = 0;
  std::uint16_t port = 0;  // 0: it did not come up
};

// Runs `arguments` (program first) with output to logFile, and waits for it to write its
// port into portFile. With `cpus`, the process and all its threads run on those cores only.
Started StartWithPortFile(std::vector<std::string> arguments, const std::string& logFile, const std::string& portFile,
                          const cpu_set_t* cpus = nullptr);

// A redis-server on a free loopback port; its files live in `folder`.
Started StartRedis(const std::string& program, const std::string& folder, const cpu_set_t* cpus = nullptr);
std::string FindRedisServer();

void StopProcess(pid_t pid);

}  // namespace roomd_load

#pragma once
// CPU sets for a load run on one machine: each node, the redis-server and the load program
// can be kept to cores of their own, so that they do not compete for the same cores the way
// processes on separate machines would not (Linux affinity; caches and memory stay shared).

#include <sched.h>

#include <optional>
#include <string>
#include <vector>

namespace roomd_load {

// "0-2,5" -> the set {0, 1, 2, 5}; nothing when malformed, empty or beyond the machine.
std::optional<cpu_set_t> ParseCpuList(const std::string& list);
// "0-2/3-5/6-8" -> one set per node; nothing when any part is malformed.
std::optional<std::vector<cpu_set_t>> ParseCpuLists(const std::string& lists);

// While alive, the calling thread runs on `set`; what it starts (threads, spawned
// processes) inherits that. The thread's own set comes back at the end.
class ScopedAffinity {
 public:
  explicit ScopedAffinity(const cpu_set_t* set);
  ~ScopedAffinity();
  ScopedAffinity(const ScopedAffinity&) = delete;
  ScopedAffinity& operator=(const ScopedAffinity&) = delete;

 private:
  cpu_set_t previous{};
  bool changed = false;
};

}  // namespace roomd_load

// A web page starts no programs: every spawn fails, as one whose program cannot be started.

#include "roomservice/process/ChildProcess.h"

namespace roomservice::process {

pid_t Spawn(const SpawnOptions&) { return 0; }

}  // namespace roomservice::process

// A web page starts no programs: every spawn fails, as one whose program cannot be started.
#include "roomservice/process/ProcessSpawn.h"

namespace roomservice::process {

pid_t SpawnInto(const SpawnOptions&, int, int) { return 0; }

}  // namespace roomservice::process

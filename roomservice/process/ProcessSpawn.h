#pragma once
// How a child is started on this platform: with posix_spawn on the desktop (an argument vector,
// never a shell); a web page starts none.
#include <sys/types.h>

#include "roomservice/process/ChildProcess.h"

namespace roomservice::process {

// Spawns with standard output and error into the files of `options`, or into the write ends
// `outputPipe` and `errorPipe` where they are not -1. 0 when nothing could be started.
pid_t SpawnInto(const SpawnOptions& options, int outputPipe, int errorPipe);

}  // namespace roomservice::process

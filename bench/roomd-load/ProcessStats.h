#pragma once
// CPU time and peak memory of another process, from /proc (Linux).

#include <sys/types.h>

#include <cstdint>

namespace roomd_load {

// User plus system CPU time in seconds; negative if the process cannot be read.
double CpuSeconds(pid_t pid);
// Peak resident memory (VmHWM) and current resident memory (VmRSS) in MiB.
double PeakResidentMiB(pid_t pid);
double ResidentMiB(pid_t pid);

}  // namespace roomd_load

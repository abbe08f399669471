/*
 * Takes CPU and memory figures for a process from the text files Linux keeps under /proc. Memory
 * is looked up by field name, line by line; CPU time is taken by position from a single line.
 */
#include "ProcessStats.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace roomd_load {

namespace {
double StatusKiB(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // The appended colon makes the whole name match, not just a prefix of a longer one.
    if (line.rfind(field + ":", 0) != 0) continue;
    std::istringstream values(line.substr(field.size() + 1));
    double kib = 0;
    values >> kib;
    return kib;
  }
  return -1;
}
}  // namespace

double CpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // Fields after the command name, which is in parentheses and may hold blanks.
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  // Skipping the parenthesis and the blank after it makes the first field read number 3, hence the
  // loop's start.
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  unsigned long long userTicks = 0, systemTicks = 0;
  for (int index = 3; index <= 15 && fields >> field; ++index) {
    if (index == 14) userTicks = std::stoull(field);
    if (index == 15) systemTicks = std::stoull(field);
  }
  return static_cast<double>(userTicks + systemTicks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// An unreadable process gives -1 / 1024, about -0.001: still negative, but no longer -1.
double PeakResidentMiB(pid_t pid) { return StatusKiB(pid, "VmHWM") / 1024.0; }
double ResidentMiB(pid_t pid) { return StatusKiB(pid, "VmRSS") / 1024.0; }

}  // namespace roomd_load

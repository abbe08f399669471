/*
 * Turns text such as "0-2,5" into Linux CPU sets and pins the calling thread to one for the length
 * of a scope. Parsing is all or nothing: one bad number or range rejects the whole text.
 */
#include "CpuSets.h"

#include <pthread.h>
#include <unistd.h>

#include <charconv>

namespace roomd_load {

namespace {
// from_chars stops at the first character that is no digit, so the end check rejects "3x" and an
// empty part.
bool ParseNumber(const std::string& text, int& value) {
  auto [last, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && last == text.data() + text.size() && value >= 0;
}

// Keeps empty parts, so "0,,2" yields an empty middle one, which ParseNumber then refuses.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}
}  // namespace

std::optional<cpu_set_t> ParseCpuList(const std::string& list) {
  cpu_set_t set;
  CPU_ZERO(&set);
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  for (const std::string& part : Split(list, ',')) {
    // Only the first dash splits: "0-2-4" leaves "2-4" as the end, which fails to parse.
    const std::size_t dash = part.find('-');
    int first = 0, last = 0;
    if (dash == std::string::npos) {
      if (!ParseNumber(part, first)) return std::nullopt;
      last = first;
    } else if (!ParseNumber(part.substr(0, dash), first) || !ParseNumber(part.substr(dash + 1), last)) {
      return std::nullopt;
    }
    if (first > last || last >= online || last >= CPU_SETSIZE) return std::nullopt;
    for (int cpu = first; cpu <= last; ++cpu) CPU_SET(cpu, &set);
  }
  if (CPU_COUNT(&set) == 0) return std::nullopt;
  return set;
}

std::optional<std::vector<cpu_set_t>> ParseCpuLists(const std::string& lists) {
  std::vector<cpu_set_t> sets;
  for (const std::string& list : Split(lists, '/')) {
    std::optional<cpu_set_t> set = ParseCpuList(list);
    if (!set) return std::nullopt;
    sets.push_back(*set);
  }
  return sets;
}

// A null set leaves the thread as it is.
ScopedAffinity::ScopedAffinity(const cpu_set_t* set) {
  if (!set) return;
  if (pthread_getaffinity_np(pthread_self(), sizeof(previous), &previous) != 0) return;
  changed = pthread_setaffinity_np(pthread_self(), sizeof(*set), set) == 0;
}

// Restores the thread that runs the destructor, so destroy it on the thread that created it.
ScopedAffinity::~ScopedAffinity() {
  if (changed) pthread_setaffinity_np(pthread_self(), sizeof(previous), &previous);
}

}  // namespace roomd_load

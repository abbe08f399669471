#pragma once
// Keeps a flood from one source from flooding the log too: one line per source and cause
// per interval; the lines held back meanwhile are counted and reported with the next one.
// One per listener thread (no locks). The table is bounded: past its size, entries older
// than the interval are dropped, and while it is still full new keys are not logged.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace roomservice::server {

class LogLimiter {
 public:
  explicit LogLimiter(std::uint64_t intervalMs) : intervalMs(intervalMs) {}

  // True when a line about (source, cause) may be written now; `heldBack` then holds how
  // many were not written since the last one.
  bool Allow(const std::string& source, const char* cause, std::uint64_t nowMs, std::size_t& heldBack) {
    const std::string key = source + '\n' + cause;
    auto found = entries.find(key);
    if (found == entries.end()) {
      if (entries.size() >= MAX_ENTRIES) Prune(nowMs);
      if (entries.size() >= MAX_ENTRIES) return false;
      entries.emplace(key, Entry{nowMs, 0});
      heldBack = 0;
      return true;
    }
    Entry& entry = found->second;
    if (intervalMs > 0 && nowMs - entry.lastMs < intervalMs) {
      ++entry.heldBack;
      return false;
    }
    heldBack = entry.heldBack;
    entry = Entry{nowMs, 0};
    return true;
  }

 private:
  static constexpr std::size_t MAX_ENTRIES = 16384;
  struct Entry {
    std::uint64_t lastMs;
    std::size_t heldBack;
  };
  void Prune(std::uint64_t nowMs) {
    for (auto it = entries.begin(); it != entries.end();)
      it = nowMs - it->second.lastMs >= intervalMs ? entries.erase(it) : std::next(it);
  }

  const std::uint64_t intervalMs;
  std::unordered_map<std::string, Entry> entries;
};

}  // namespace roomservice::server

#pragma once
// Counts what each key (a source address, a user id) holds at once, shared by every listener
// thread, so one source cannot take more than its share of connections or rooms anywhere
// in the process. A limit of 0 means no limit.

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace roomservice::server {

class QuotaTable {
 public:
  explicit QuotaTable(std::size_t limit) : limit(limit) {}

  // Takes one unit for `key`; false (and nothing taken) when it already holds the limit.
  bool TryAcquire(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex);
    std::size_t& held = counts[key];
    if (limit > 0 && held >= limit) {
      if (held == 0) counts.erase(key);
      return false;
    }
    ++held;
    return true;
  }

  void Release(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex);
    auto found = counts.find(key);
    if (found == counts.end()) return;
    if (--found->second == 0) counts.erase(found);
  }

  std::size_t Held(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex);
    auto found = counts.find(key);
    return found == counts.end() ? 0 : found->second;
  }

 private:
  const std::size_t limit;
  mutable std::mutex mutex;
  std::unordered_map<std::string, std::size_t> counts;
};

}  // namespace roomservice::server

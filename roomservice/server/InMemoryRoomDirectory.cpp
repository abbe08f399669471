// The room directory of a single process: one map per scope behind one mutex. Joinable
// rooms are also kept in a vector so a random pick costs O(1).

#include <mutex>
#include <random>
#include <unordered_map>

#include "roomservice/server/RoomDirectory.h"

namespace roomservice::server {
namespace {

// Each public method holds the mutex for its whole run and hands back copies, so no caller keeps a
// reference into the maps. After a change to an entry's flags, Refresh must run under the same
// lock, or the joinable list no longer matches the rooms.
class InMemoryRoomDirectory final : public RoomDirectory {
 public:
  bool Add(const RoomEntry& entry) override {
    std::lock_guard lock(mutex);
    Scope& scope = scopes[entry.scope];
    // A duplicate name leaves the stored room and the version as they were. It also means the
    // scope already existed, so the lookup above leaves no empty scope behind on failure.
    if (!scope.rooms.emplace(entry.name, Stored{entry, NOT_JOINABLE}).second) return false;
    ++roomCount;
    Refresh(scope, scope.rooms.find(entry.name)->second);
    scope.version = ++versionCounter;
    return true;
  }

  void Update(const RoomEntry& entry) override {
    std::lock_guard lock(mutex);
    auto scopeFound = scopes.find(entry.scope);
    if (scopeFound == scopes.end()) return;
    auto found = scopeFound->second.rooms.find(entry.name);
    if (found == scopeFound->second.rooms.end()) return;
    // An identical entry keeps the old version, so a repeated update doesn't look like a change.
    if (found->second.entry == entry) return;
    // joinableIndex still tells whether the old entry was listed; Refresh compares the new flags
    // with it.
    found->second.entry = entry;
    Refresh(scopeFound->second, found->second);
    scopeFound->second.version = ++versionCounter;
  }

  void Remove(const std::string& scopeName, const std::string& name) override {
    std::lock_guard lock(mutex);
    auto scopeFound = scopes.find(scopeName);
    if (scopeFound == scopes.end()) return;
    Scope& scope = scopeFound->second;
    auto found = scope.rooms.find(name);
    if (found == scope.rooms.end()) return;
    found->second.entry.isOpen = false;  // takes it out of the joinable list
    // Must come before the erase: a name left in the joinable list without its room would make the
    // at() in PickRandomJoinable throw.
    Refresh(scope, found->second);
    scope.rooms.erase(found);
    --roomCount;
    // Versions come from one counter, so a scope that is dropped and made again never
    // repeats a version a lobby has already seen.
    if (scope.rooms.empty()) scopes.erase(scopeFound);
    else scope.version = ++versionCounter;
  }

  std::optional<RoomEntry> Find(const std::string& scopeName, const std::string& name) override {
    std::lock_guard lock(mutex);
    auto scopeFound = scopes.find(scopeName);
    if (scopeFound == scopes.end()) return std::nullopt;
    auto found = scopeFound->second.rooms.find(name);
    if (found == scopeFound->second.rooms.end()) return std::nullopt;
    return found->second.entry;
  }

  std::optional<RoomEntry> PickRandomJoinable(const std::string& scopeName) override {
    std::lock_guard lock(mutex);
    auto scopeFound = scopes.find(scopeName);
    if (scopeFound == scopes.end() || scopeFound->second.joinable.empty()) return std::nullopt;
    const auto& joinable = scopeFound->second.joinable;
    std::uniform_int_distribution<std::size_t> pick(0, joinable.size() - 1);
    return scopeFound->second.rooms.at(joinable[pick(random)]).entry;
  }

  std::vector<RoomEntry> ListVisible(const std::string& scopeName, std::size_t limit) override {
    std::lock_guard lock(mutex);
    std::vector<RoomEntry> list;
    auto scopeFound = scopes.find(scopeName);
    if (scopeFound == scopes.end()) return list;
    for (const auto& [name, stored] : scopeFound->second.rooms) {
      // The limit counts visible rooms only, and which ones make the cut follows the hash map's
      // unspecified order.
      if (list.size() >= limit) break;
      if (stored.entry.isVisible) list.push_back(stored.entry);
    }
    return list;
  }

  std::uint64_t Version(const std::string& scopeName) override {
    std::lock_guard lock(mutex);
    auto scopeFound = scopes.find(scopeName);
    // 0 stands for a scope without rooms; the counter is incremented before use, so an existing
    // scope has at least 1.
    return scopeFound == scopes.end() ? 0 : scopeFound->second.version;
  }

  std::size_t RoomCount() override {
    std::lock_guard lock(mutex);
    return roomCount;
  }

 private:
  static constexpr std::size_t NOT_JOINABLE = static_cast<std::size_t>(-1);

  struct Stored {
    RoomEntry entry;
    std::size_t joinableIndex;  // position in Scope::joinable, or NOT_JOINABLE
  };
  struct Scope {
    std::unordered_map<std::string, Stored> rooms;
    std::vector<std::string> joinable;
    std::uint64_t version = 0;
  };

  // Keeps the joinable vector in step with the entry's flags (swap-and-pop removal).
  static void Refresh(Scope& scope, Stored& stored) {
    const bool joinable = stored.entry.IsJoinable();
    if (joinable && stored.joinableIndex == NOT_JOINABLE) {
      stored.joinableIndex = scope.joinable.size();
      scope.joinable.push_back(stored.entry.name);
    } else if (!joinable && stored.joinableIndex != NOT_JOINABLE) {
      const std::size_t index = stored.joinableIndex;
      // With A, B, C listed, removing A moves C into position 0, changes C's index from 2 to 0 and
      // pops the last slot. When the room is already last, only the pop is needed; moving the
      // string onto itself could lose the name looked up next.
      if (index + 1 != scope.joinable.size()) {
        scope.joinable[index] = std::move(scope.joinable.back());
        scope.rooms.at(scope.joinable[index]).joinableIndex = index;
      }
      scope.joinable.pop_back();
      stored.joinableIndex = NOT_JOINABLE;
    }
  }

  std::mutex mutex;
  std::unordered_map<std::string, Scope> scopes;
  std::size_t roomCount = 0;
  // Shared by all scopes and never reset, even when a scope is dropped.
  std::uint64_t versionCounter = 0;
  // Each draw changes the generator's state, so picking needs the mutex too.
  std::mt19937_64 random{std::random_device{}()};
};

}  // namespace

std::unique_ptr<RoomDirectory> CreateInMemoryRoomDirectory() { return std::make_unique<InMemoryRoomDirectory>(); }

}  // namespace roomservice::server

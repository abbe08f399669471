#pragma once
// AnalyticsService: the analytics service the game talks to through FBAManager. A stand-in of our
// own that keeps the events on this machine.
//
//   [x] asynchronous dependency check: the events folder can be created and the events file
//       opened for appending; the result arrives on the service's thread
//   [x] the collection switch: while it is off, events are not written
//   [x] events with a name and at most one string parameter, appended as JSON lines to
//       <folder>/events.jsonl by a writer thread (the caller only queues):
//         {"time":"2026-12-23T02:16:20.123Z","name":"start_online_game","parameter":{"name":"RoomName","value":"r1"}}
//       "time" is the wall clock in UTC; "parameter" is absent for events without one
//   [x] event names are checked as a real service would: 1 to 40 letters, digits and
//       underscores, starting with a letter; LogEvent throws std::invalid_argument otherwise
//   [ ] no upload, no sessions, no user properties, no consent dialogs
//
// Threads: every operation may be called from any thread; the writer thread does the file work.
// Destroying the service writes what is queued and stops the thread.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace bq {

// The result of a dependency check.
enum class DependencyStatus {
  Available,
  UnavailableDisabled,
  UnavailableInvalid,
  UnavailableMissing,
  UnavailablePermission,
  UnavailableUpdating,
  UnavailableUpdaterequired,
  UnavailableOther,
};
const char* ToString(DependencyStatus status);

struct EventParameter {
  std::string name;
  std::string value;
};

class AnalyticsService {
 public:
  static constexpr const char* EVENTS_FILE = "events.jsonl";

  explicit AnalyticsService(std::filesystem::path folder);
  AnalyticsService(const AnalyticsService&) = delete;
  AnalyticsService& operator=(const AnalyticsService&) = delete;
  ~AnalyticsService();

  // Checks (and creates) the events folder on the writer thread; `done` runs there with the result.
  void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done);
  void SetAnalyticsCollectionEnabled(bool enabled);
  // Queues one event; throws std::invalid_argument for a malformed name. Dropped while collection
  // is off or before a check has opened the file.
  void LogEvent(std::string name, std::optional<EventParameter> parameter = std::nullopt);
  // Blocks until everything queued so far has been handled (tests and the exit path).
  void Flush();

  std::filesystem::path EventsFile() const { return folder_ / EVENTS_FILE; }
  static bool IsValidEventName(const std::string& name);

 private:
  using Task = std::function<void()>;
  void Run();
  void Enqueue(Task task);
  DependencyStatus CheckDependencies();
  void WriteLine(const std::string& line);

  const std::filesystem::path folder_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Task> tasks_;
  bool busy_ = false;
  bool stopping_ = false;
  bool collectionEnabled_ = false;  // guarded by mutex_
  std::ofstream file_;              // writer thread only
  std::thread writer_;
};

}  // namespace bq

/*
 * Turns events into JSON lines and appends them to a file on one writer thread, so callers do no
 * file work. Checks and writes travel as tasks through one queue, which Run takes in order; an
 * event queued after a check therefore finds the file that check opened. The mutex guards the
 * queue, the flags and the collection switch, while the file stream is touched only by tasks and
 * needs no lock.
 */
#include "services/AnalyticsService.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <stdexcept>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/platform/Paths.h"

namespace bq {
namespace {

std::string UtcTimestamp() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t seconds = system_clock::to_time_t(now);
  // The remainder keeps only the part below one second: 1700000000123 ms gives 123, printed after
  // the seconds as .123.
  auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                     utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
}

}  // namespace

const char* ToString(DependencyStatus status) {
  switch (status) {
    case DependencyStatus::Available: return "Available";
    case DependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
    case DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
    case DependencyStatus::UnavailableMissing: return "UnavailableMissing";
    case DependencyStatus::UnavailablePermission: return "UnavailablePermission";
    case DependencyStatus::UnavailableUpdating: return "UnavailableUpdating";
    case DependencyStatus::UnavailableUpdaterequired: return "UnavailableUpdaterequired";
    case DependencyStatus::UnavailableOther: return "UnavailableOther";
  }
  return "UnavailableOther";
}

AnalyticsService::AnalyticsService(std::filesystem::path folder) : folder_(std::move(folder)) {
  // Started in the body, when the mutex, queue and flags that Run uses at once are already
  // constructed.
  writer_ = std::thread([this] { Run(); });
}

AnalyticsService::~AnalyticsService() {
  {
    // Setting the flag under the mutex keeps it from slipping in between the writer's test of the
    // condition and its sleep, which would lose the wake-up and hang the join.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  writer_.join();
}

void AnalyticsService::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
    if (tasks_.empty()) break;  // stopping, and everything queued has been written
    Task task = std::move(tasks_.front());
    tasks_.pop_front();
    // Set before the lock is released, so that Flush does not take an empty queue for finished
    // work while the last task is still running.
    busy_ = true;
    // Tasks run unlocked: callers can queue meanwhile, and a task may itself call Enqueue or the
    // collection switch.
    lock.unlock();
    task();
    lock.lock();
    busy_ = false;
    if (tasks_.empty()) idle_.notify_all();
  }
  idle_.notify_all();
}

void AnalyticsService::Enqueue(Task task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

// Must not be called from a task, such as a check's callback: busy_ stays true until that task
// returns, so the wait would never end.
void AnalyticsService::Flush() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return tasks_.empty() && !busy_; });
}

void AnalyticsService::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
  Enqueue([this, done = std::move(done)] {
    DependencyStatus status = CheckDependencies();
    if (done) done(status);
  });
}

DependencyStatus AnalyticsService::CheckDependencies() {
  // A repeated check keeps the stream that is already open.
  if (file_.is_open()) return DependencyStatus::Available;
  if (auto created = EnsureFolder(folder_); !created) {
    Log::ErrorF("analytics: the events folder {} cannot be created: {}", folder_.string(), created.ErrorMessage());
    return DependencyStatus::UnavailablePermission;
  }
  errno = 0;
  file_.open(EventsFile(), std::ios::out | std::ios::app);
  if (!file_.is_open()) {
    // Saved before logging, which may change errno.
    int error = errno;
    Log::ErrorF("analytics: the events file {} cannot be opened", EventsFile().string());
    return (error == EACCES || error == EPERM || error == EROFS) ? DependencyStatus::UnavailablePermission
                                                                 : DependencyStatus::UnavailableOther;
  }
  return DependencyStatus::Available;
}

void AnalyticsService::SetAnalyticsCollectionEnabled(bool enabled) {
  std::lock_guard lock(mutex_);
  collectionEnabled_ = enabled;
}

bool AnalyticsService::IsValidEventName(const std::string& name) {
  if (name.empty() || name.size() > 40) return false;
  auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!isLetter(name.front())) return false;
  for (char c : name) {
    if (!isLetter(c) && !(c >= '0' && c <= '9') && c != '_') return false;
  }
  return true;
}

void AnalyticsService::LogEvent(std::string name, std::optional<EventParameter> parameter) {
  if (!IsValidEventName(name)) throw std::invalid_argument("analytics: malformed event name '" + name + "'");
  {
    std::lock_guard lock(mutex_);
    // The switch counts at the time of the call; a line already queued is still written after it
    // goes off.
    if (!collectionEnabled_) return;
  }
  // The line is built here, with the time of the call; the writer thread only appends it.
  nlohmann::ordered_json line = {{"time", UtcTimestamp()}, {"name", std::move(name)}};
  if (parameter) line["parameter"] = {{"name", std::move(parameter->name)}, {"value", std::move(parameter->value)}};
  Enqueue(
      [this, text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)] { WriteLine(text); });
}

void AnalyticsService::WriteLine(const std::string& line) {
  if (!file_.is_open()) return;  // no successful check yet
  file_ << line << '\n';
  file_.flush();
  if (!file_) {
    Log::ErrorF("analytics: an event could not be written to {}", EventsFile().string());
    // Without this the stream would stay failed and refuse each later event too.
    file_.clear();
  }
}

}  // namespace bq

#pragma once
// A first-in first-out queue of jobs that any thread may feed and the main thread drains.
// Jobs run outside the lock; a job queued by a running job runs in the same drain.
#include <deque>
#include <functional>
#include <mutex>

namespace bq {

class JobQueue {
 public:
  using Job = std::function<void()>;

  // Thread-safe.
  void Add(Job job);
  // Main thread: runs every queued job, oldest first, until the queue is empty. Returns how many ran.
  int Drain();
  // Thread-safe.
  bool Empty() const;

 private:
  mutable std::mutex mutex_;
  std::deque<Job> jobs_;
};

}  // namespace bq

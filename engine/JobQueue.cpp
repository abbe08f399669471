/*
 * Drain moves each job out under the mutex and calls it after unlocking, so a running job can call
 * Add without deadlocking.
 */
#include "engine/JobQueue.h"

namespace bq {

void JobQueue::Add(Job job) {
  std::lock_guard lock(mutex_);
  jobs_.push_back(std::move(job));
}

int JobQueue::Drain() {
  int ran = 0;
  for (;;) {
    Job job;
    {
      std::lock_guard lock(mutex_);
      if (jobs_.empty()) return ran;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    if (job) job();
    ++ran;
  }
}

bool JobQueue::Empty() const {
  std::lock_guard lock(mutex_);
  return jobs_.empty();
}

}  // namespace bq

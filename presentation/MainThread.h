#pragma once
// MainThread: the main-thread job queue. Any thread may add a job; the component runs every
// queued job on the main thread in its Update, oldest first, until the queue is empty (a job
// queued by a running job runs in the same frame). The queue is the engine's JobQueue: adding and
// draining share it under its lock, and jobs run outside the lock.
//
// The instance created last is the registered one (the world's MainThread, main thread only).
// Other threads reach it through the world's door (MainThread::DoorOf, taken on the main thread
// before the other thread starts), which reads the registration under a lock of its own: the ads
// layer's thread hands work to the game that way. A job posted while no instance is registered
// (between scenes, in a scene without one, or after the world's end) is dropped with an [error]
// line. The door's copies share the registration, so a thread that holds one may post even after
// the world is gone.
//
// While the application is paused (minimised, or behind a full-screen ad, as a phone sends the
// game to the background) the queue holds its jobs; they run from the first frame after it
// resumes, as a phone's main thread would run them once the game runs again.
#include <functional>
#include <memory>

#include "engine/Component.h"
#include "engine/JobQueue.h"
#include "engine/Ref.h"

namespace bq {

class World;

// The way into a world's registered MainThread from any thread. Copyable; an empty door (default
// made) has no world behind it and drops every job.
class MainThreadDoor {
 public:
  MainThreadDoor() = default;
  // Thread-safe: appends the job to the registered instance's queue; false (and an [error] line)
  // when no instance is registered.
  bool Post(JobQueue::Job job) const;

 private:
  friend class MainThread;
  struct Registration;
  explicit MainThreadDoor(std::shared_ptr<Registration> registration) : registration_(std::move(registration)) {}

  std::shared_ptr<Registration> registration_;
};

class MainThread : public ComponentOf<MainThread> {
 public:
  using Job = JobQueue::Job;

  MainThread() = default;
  // A clone gets a queue of its own, empty.
  MainThread(const MainThread& other);
  ~MainThread() override;

  // Thread-safe: appends the job to this instance's queue.
  void AddJob(Job newJob);
  // The door of `world` (main thread only: the first look adds it to the world).
  static MainThreadDoor DoorOf(World& world);
  // Jobs waiting in this instance's queue (thread-safe).
  bool HasPendingJobs() const { return !jobs->Empty(); }

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override { held = paused; }

 private:
  void Unregister();

  std::shared_ptr<JobQueue> jobs = std::make_shared<JobQueue>();
  MainThreadDoor door_;  // the world's, from Awake
  bool held = false;     // the application is paused
};

}  // namespace bq

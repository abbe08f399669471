/*
 * Connects threads that post jobs to the queue the main thread drains. Awake puts this instance's
 * queue into the registration that the world's door and its copies share; Post picks it up there,
 * and Update runs what was added. Unregister takes the queue out again, under the same mutex.
 */
#include "presentation/MainThread.h"

#include <mutex>

#include "engine/Log.h"
#include "engine/World.h"

namespace bq {

// The registered instance's queue, for threads that must not touch the world.
struct MainThreadDoor::Registration {
  std::mutex mutex;
  std::shared_ptr<JobQueue> queue;
};

namespace {

// The world's door, kept as long as the world; the registration itself is shared with the door's
// copies.
class MainThreadDoors final : public EngineSystem {
 public:
  explicit MainThreadDoors(MainThreadDoor door) : door(std::move(door)) {}
  MainThreadDoor door;
};

}  // namespace

bool MainThreadDoor::Post(JobQueue::Job job) const {
  std::shared_ptr<JobQueue> queue;
  if (registration_) {
    std::lock_guard lock(registration_->mutex);
    // Copying the pointer keeps the queue alive and lets Add run after the registration's lock is
    // released.
    queue = registration_->queue;
  }
  if (!queue) {
    Log::Error("main thread: no job queue is registered; a job was dropped");
    return false;
  }
  queue->Add(std::move(job));
  return true;
}

MainThreadDoor MainThread::DoorOf(World& world) {
  if (auto* doors = world.TryGet<MainThreadDoors>()) return doors->door;
  auto registration = std::make_shared<MainThreadDoor::Registration>();
  return world.AddSystem(std::make_unique<MainThreadDoors>(MainThreadDoor(registration))).door;
}

MainThread::MainThread(const MainThread& other) : ComponentOf<MainThread>(other) {}

MainThread::~MainThread() { Unregister(); }

void MainThread::AddJob(Job newJob) { jobs->Add(std::move(newJob)); }

void MainThread::Awake() {
  world().services().Register(*this);
  door_ = DoorOf(world());
  std::lock_guard lock(door_.registration_->mutex);
  door_.registration_->queue = jobs;
}

void MainThread::Update() {
  if (!held) jobs->Drain();
}

void MainThread::OnDestroy() { Unregister(); }

void MainThread::Unregister() {
  if (!door_.registration_) return;
  std::lock_guard lock(door_.registration_->mutex);
  // A newer instance may have registered its own queue by now; then that one stays. For the same
  // reason a second call, from the destructor after OnDestroy, changes nothing.
  if (door_.registration_->queue == jobs) door_.registration_->queue.reset();
}

}  // namespace bq

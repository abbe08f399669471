#include "presentation/MainThread.h"

#include <mutex>

#include "engine/Log.h"
#include "engine/World.h"

namespace bq {
namespace {

// The registered instance's queue, for threads that must not touch the world.
std::mutex& RegistrationMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<JobQueue>& RegisteredQueue() {
  static std::shared_ptr<JobQueue> queue;
  return queue;
}

}  // namespace

MainThread::MainThread(const MainThread& other) : ComponentOf<MainThread>(other) {}

MainThread::~MainThread() { Unregister(); }

void MainThread::AddJob(Job newJob) { jobs->Add(std::move(newJob)); }

bool MainThread::Post(Job job) {
  std::shared_ptr<JobQueue> queue;
  {
    std::lock_guard lock(RegistrationMutex());
    queue = RegisteredQueue();
  }
  if (!queue) {
    Log::Error("main thread: no job queue is registered; a job was dropped");
    return false;
  }
  queue->Add(std::move(job));
  return true;
}

void MainThread::Awake() {
  world().services().Register(*this);
  std::lock_guard lock(RegistrationMutex());
  RegisteredQueue() = jobs;
}

void MainThread::Update() {
  if (!held) jobs->Drain();
}

void MainThread::OnDestroy() { Unregister(); }

void MainThread::Unregister() {
  std::lock_guard lock(RegistrationMutex());
  if (RegisteredQueue() == jobs) RegisteredQueue().reset();
}

}  // namespace bq

#include "services/FBAManager.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

#include "core/MatchEvents.h"
#include "core/ReleaseManager.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/platform/Paths.h"
#include "services/BuildSettings.h"

namespace bq {

// What the analytics record of the match's reports: the home scene's start runs the dependency
// check (when the release collects analytics), and a local match's start is an event.
class FBAManager::MatchAnalytics final : public MatchListener {
 public:
  explicit MatchAnalytics(FBAManager& owner) : owner_(owner) {}
  void OnHomeStarted() override {
    if (ReleaseManager::Of(owner_.world_).useFbAnalytics) owner_.EnableAnalytics();
  }
  void OnMatchPrepared(GameMode mode) override {
    if (mode == GameMode::OnePlayer) owner_.LogEvent(START_ONEPLAYER_GAME);
    if (mode == GameMode::TwoPlayer) owner_.LogEvent(START_TWOPLAYER_GAME);
  }

 private:
  FBAManager& owner_;
};

FBAManager::FBAManager(World& world) : world_(world) {}

FBAManager::~FBAManager() { Detach(); }

FBAManager& FBAManager::Of(World& world) {
  if (FBAManager* analytics = world.TryGet<FBAManager>()) return *analytics;
  return world.AddSystem(std::make_unique<FBAManager>(world));
}

void FBAManager::Attach() {
  auto* paths = world_.TryGet<PathSystem>();
  if (!paths) {
    Log::Error("analytics: the world has no folders (PathSystem); analytics stay off");
    Detach();
    return;
  }
  Attach(paths->paths);
}

void FBAManager::Attach(const Paths& paths) {
  Detach();
  service_ = std::make_unique<AnalyticsService>(paths.userDataDir / ANALYTICS_FOLDER);
  listener_ = std::make_unique<MatchAnalytics>(*this);
  listenerLife_ = std::make_shared<LifeToken>();
  MatchEvents::Of(world_).Subscribe(Ref<MatchListener>(listener_.get(), listenerLife_));
}

void FBAManager::Detach() {
  // Destroying the service writes what is queued and joins its thread, so no continuation can
  // reach the job queue afterwards.
  service_.reset();
  listenerLife_.reset();
  listener_.reset();
  ++generation_;
  isAnalyticsOn = false;
  dependencyStatus = DependencyStatus::UnavailableOther;
}

namespace {

// One dependency check on its way to the main thread. The continuation runs once, from whichever
// job gets there first with the result.
struct PendingCheck {
  std::mutex mutex;
  std::condition_variable arrived;
  bool done = false;
  bool delivered = false;
  DependencyStatus status = DependencyStatus::UnavailableOther;
};

}  // namespace

void FBAManager::EnableAnalytics() {
  if (!service_) {
    Log::Error("analytics: EnableAnalytics before Attach");
    OnDependencyCheckDone(DependencyStatus::UnavailableOther);
    return;
  }
  JobQueue* jobs = &world_.mainThreadJobs;
  std::uint64_t generation = generation_;
  auto pending = std::make_shared<PendingCheck>();
  // The jobs run in the world's frames, so this FBAManager (a system of the same world) is there.
  auto deliver = [this, generation, pending] {
    DependencyStatus status;
    {
      std::lock_guard lock(pending->mutex);
      if (!pending->done || pending->delivered) return;
      pending->delivered = true;
      status = pending->status;
    }
    if (generation != generation_) return;  // for an earlier attachment
    OnDependencyCheckDone(status);
  };
  service_->CheckAndFixDependenciesAsync([jobs, pending, deliver](DependencyStatus status) {
    // On the service's thread: continue on the main thread.
    {
      std::lock_guard lock(pending->mutex);
      pending->done = true;
      pending->status = status;
    }
    pending->arrived.notify_all();
    jobs->Add(deliver);
  });
  if (BuildSettings::Of(world_).GetBool("analytics.lockstep", true)) {
    // In lock-step the continuation runs in this frame's job drain: the check is a folder and a
    // file opened on the service's thread, so the wait is short, and bounded. A seeded run then
    // repeats exactly, whatever the machine's load.
    jobs->Add([pending, deliver] {
      {
        std::unique_lock lock(pending->mutex);
        pending->arrived.wait_for(lock, std::chrono::seconds(1), [&] { return pending->done; });
      }
      deliver();
    });
  }
}

void FBAManager::OnDependencyCheckDone(DependencyStatus status) {
  dependencyStatus = status;
  if (status == DependencyStatus::Available) {
    if (service_) service_->SetAnalyticsCollectionEnabled(true);
    isAnalyticsOn = true;
    LogEvent(START_APP);
    Log::InfoF("analytics: dependency status {}", ToString(status));
    return;
  }
  Log::ErrorF("Could not resolve all analytics dependencies: {}", ToString(status));
  isAnalyticsOn = false;
}

void FBAManager::LogEvent(const std::string& _name, const std::string& _parameterName,
                          const std::string& _parameterValue) {
  if (!isAnalyticsOn) return;
  Send(_name, EventParameter{_parameterName, _parameterValue});
}

void FBAManager::LogEvent(const std::string& _name) {
  if (!isAnalyticsOn) return;
  Send(_name, std::nullopt);
}

void FBAManager::Send(const std::string& name, std::optional<EventParameter> parameter) {
  if (!service_) return;
  try {
    service_->LogEvent(name, std::move(parameter));
  } catch (const std::exception& failure) {
    Log::ErrorF("analytics: the event {} was not sent: {}", name, failure.what());
  }
}

}  // namespace bq

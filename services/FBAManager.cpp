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
namespace {

// What the analytics record of the match's reports: the home scene's start runs the dependency
// check (when the release collects analytics), and a local match's start is an event.
class MatchAnalytics final : public MatchListener {
 public:
  void OnHomeStarted() override {
    if (ReleaseManager::useFbAnalytics) FBAManager::EnableAnalytics();
  }
  void OnMatchPrepared(GameMode mode) override {
    if (mode == GameMode::OnePlayer) FBAManager::LogEvent(FBAManager::START_ONEPLAYER_GAME);
    if (mode == GameMode::TwoPlayer) FBAManager::LogEvent(FBAManager::START_TWOPLAYER_GAME);
  }
};

struct Attachment {
  JobQueue* mainThreadJobs = nullptr;
  std::unique_ptr<AnalyticsService> service;
  // The attachment's listener to the world's match events; it stops hearing them when its life
  // token goes with the attachment.
  MatchAnalytics listener;
  std::shared_ptr<LifeToken> listenerLife;
  // Counts attachments, so that a check's continuation queued for an earlier one is ignored.
  std::uint64_t generation = 0;
};

Attachment& Current() {
  static Attachment attachment;
  return attachment;
}

}  // namespace

void FBAManager::Attach(World& world) {
  auto* paths = world.TryGet<PathSystem>();
  if (!paths) {
    Log::Error("analytics: the world has no folders (PathSystem); analytics stay off");
    Detach();
    return;
  }
  Attach(world, paths->paths);
}

void FBAManager::Attach(World& world, const Paths& paths) {
  Detach();
  Attachment& attachment = Current();
  attachment.mainThreadJobs = &world.mainThreadJobs;
  attachment.service = std::make_unique<AnalyticsService>(paths.userDataDir / ANALYTICS_FOLDER);
  attachment.listenerLife = std::make_shared<LifeToken>();
  MatchEvents::Of(world).Subscribe(Ref<MatchListener>(&attachment.listener, attachment.listenerLife));
}

void FBAManager::Detach() {
  Attachment& attachment = Current();
  // Destroying the service writes what is queued and joins its thread, so no continuation can
  // reach the job queue afterwards.
  attachment.service.reset();
  attachment.listenerLife.reset();
  attachment.mainThreadJobs = nullptr;
  ++attachment.generation;
  isAnalyticsOn = false;
  dependencyStatus = DependencyStatus::UnavailableOther;
}

AnalyticsService* FBAManager::Service() { return Current().service.get(); }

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
  Attachment& attachment = Current();
  if (!attachment.service) {
    Log::Error("analytics: EnableAnalytics before Attach");
    OnDependencyCheckDone(DependencyStatus::UnavailableOther);
    return;
  }
  JobQueue* jobs = attachment.mainThreadJobs;
  std::uint64_t generation = attachment.generation;
  auto pending = std::make_shared<PendingCheck>();
  auto deliver = [generation, pending] {
    DependencyStatus status;
    {
      std::lock_guard lock(pending->mutex);
      if (!pending->done || pending->delivered) return;
      pending->delivered = true;
      status = pending->status;
    }
    if (generation != Current().generation) return;  // for an earlier attachment
    OnDependencyCheckDone(status);
  };
  attachment.service->CheckAndFixDependenciesAsync([jobs, pending, deliver](DependencyStatus status) {
    // On the service's thread: continue on the main thread.
    {
      std::lock_guard lock(pending->mutex);
      pending->done = true;
      pending->status = status;
    }
    pending->arrived.notify_all();
    jobs->Add(deliver);
  });
  if (BuildSettings::GetBool("analytics.lockstep", true)) {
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
    if (AnalyticsService* service = Service()) service->SetAnalyticsCollectionEnabled(true);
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
  AnalyticsService* service = Service();
  if (!service) return;
  try {
    service->LogEvent(name, std::move(parameter));
  } catch (const std::exception& failure) {
    Log::ErrorF("analytics: the event {} was not sent: {}", name, failure.what());
  }
}

}  // namespace bq

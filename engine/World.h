#pragma once
// The world: owner of every scene object, the frame loop, scenes, time, the random source,
// waiting routines, delayed tasks, the main-thread job queue and the engine's subsystems.
// Everything here runs on the main thread, except JobQueue::Add on mainThreadJobs.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Component.h"
#include "engine/EngineSystem.h"
#include "engine/GameObject.h"
#include "engine/JobQueue.h"
#include "engine/Random.h"
#include "engine/Routine.h"
#include "engine/ServiceRegistry.h"

namespace bq {

struct Time {
  float deltaTime = 0;                   // scaled seconds of this frame; the step length inside FixedUpdate
  float unscaledDeltaTime = 0;           // seconds of this frame, not scaled
  float fixedDeltaTime = 0.02f;          // physics step length; settable every frame
  float timeScale = 1;                   // settable every frame
  float maximumDeltaTime = 1.0f / 3.0f;  // at most this much scaled time is simulated per frame
  double time = 0;                       // scaled seconds since start, at the start of this frame
  double unscaledTime = 0;               // unscaled seconds since start, at the start of this frame
  double fixedTime = 0;                  // scaled seconds of simulated physics
  std::int64_t frameCount = 0;
  std::int64_t fixedStepCount = 0;
  bool inFixedStep = false;
};

// A scene: built by a function that creates its objects.
struct SceneDefinition {
  std::string name;
  std::function<void(World&)> build;
};

class World {
 public:
  explicit World(std::uint64_t seed = 1);
  World(const World&) = delete;
  World& operator=(const World&) = delete;
  ~World();

  // Subsystems, created by the program that owns the world (see EngineSystem.h).
  template <class S>
  S& AddSystem(std::unique_ptr<S> system) {
    S& ref = *system;
    systemsByType_[std::type_index(typeid(S))] = system.get();
    systems_.push_back(std::move(system));
    return ref;
  }
  // Look-ups by type: an engine system (EngineSystem.h), or a service (ServiceRegistry.h: a
  // single-instance component registered at its Awake). TryGet returns nullptr when there is
  // none; Get aborts with a message, for a program without it is our bug.
  template <class S>
  S* TryGet() const {
    if constexpr (std::is_base_of_v<EngineSystem, S>) {
      auto found = systemsByType_.find(std::type_index(typeid(S)));
      return found == systemsByType_.end() ? nullptr : static_cast<S*>(found->second);
    } else {
      return services_.TryGet<S>();
    }
  }
  template <class S>
  S& Get() const {
    S* found = TryGet<S>();
    if (!found) MissingSystem(typeid(S).name());
    return *found;
  }

  // The single-instance components (see ServiceRegistry.h).
  ServiceRegistry& services() { return services_; }
  const ServiceRegistry& services() const { return services_; }

  // Scene objects.
  GameObject& CreateObject(std::string name, Transform* parent = nullptr);
  // A template lives outside the scene until cloned (see GameObject::IsTemplate).
  GameObject& CreateTemplate(std::string name);
  // Clones the object with its children and components; the clone is in the scene (never a
  // template), named like the original with " (Clone)" unless keepName.
  GameObject& Instantiate(const GameObject& original);
  GameObject& Instantiate(const GameObject& original, Vec3 position, float rotation);
  // Deferred to the end of the current physics step or frame. Children go with their parent.
  void Destroy(GameObject& object);
  void Destroy(Component& component);
  // Kept when the next scene is loaded.
  void DontDestroyOnLoad(GameObject& object);

  // Look-ups see active objects of the scene only.
  GameObject* Find(std::string_view name) const;
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
  template <class T>
  T* FindObjectOfType() const {
    for (auto& object : objects_) {
      if (object->destroyed_ || !object->activeInHierarchy()) continue;
      if (T* found = object->GetComponent<T>()) return found;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType() const {
    std::vector<T*> found;
    for (auto& object : objects_) {
      if (object->destroyed_ || !object->activeInHierarchy()) continue;
      for (T* component : object->GetComponents<T>()) found.push_back(component);
    }
    return found;
  }
  // Every live object in creation order (templates excluded).
  std::vector<GameObject*> Objects() const;

  // Scenes, by build index (the order of AddScene) or by name. Loading replaces the scene at the
  // end of the current frame; LoadSceneNow replaces it at once (start-up and tests).
  int AddScene(SceneDefinition scene);
  bool LoadScene(int buildIndex);
  bool LoadScene(std::string_view name);
  void LoadSceneNow(int buildIndex);
  int ActiveSceneIndex() const { return activeScene_; }
  std::string ActiveSceneName() const;
  int SceneCount() const { return static_cast<int>(scenes_.size()); }

  // Advances one frame of `unscaledSeconds` (see EngineSystem.h for the order of work).
  void Frame(float unscaledSeconds);
  // Window minimised or restored.
  void SetApplicationPaused(bool paused);
  // The window lost the player's attention (focus lost, minimised) or has it again: the systems
  // hear it first (audio mutes), then every live component.
  void SetApplicationFocus(bool focused);

  // Delayed tasks: run `task` on the main thread after `milliseconds` of unscaled time. Nothing
  // cancels a delayed task; with an owner, the task is skipped if the owner was destroyed
  // meanwhile (its code would otherwise run on freed memory).
  void RunAfter(int milliseconds, std::function<void()> task);
  void RunAfter(int milliseconds, const Component& owner, std::function<void()> task);
  // Drops the delayed tasks of `owner` not yet run (for leaving a match whose next steps were
  // already scheduled: they would act on a match that is gone).
  void CancelDelayedTasksOf(const Component& owner);

  // Holding an owner stops its clock: its routines are not resumed, and its waits for seconds
  // and its delayed tasks keep the time they had left, until Unhold. Holding twice is one hold;
  // a held owner that is destroyed is let go by itself.
  void Hold(const Component& owner);
  void Unhold(const Component& owner);
  bool IsHeld(const Component& owner) const;

  // Routines (normally through Component::StartCoroutine).
  RoutineHandle StartRoutine(Component& owner, Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopRoutinesOf(const Component& owner);
  bool IsRoutineRunning(RoutineHandle handle) const;
  int RunningRoutineCount() const;

  // The scripted runner's state dump: every active, live component's Dump, in object order.
  void DumpComponents(nlohmann::json& out) const;

  Time time;
  Random random;
  JobQueue mainThreadJobs;

 private:
  friend class GameObject;
  friend class Component;
  struct RoutineEntry;
  struct DelayedTask;
  struct HeldOwner {
    const Component* owner = nullptr;
    std::weak_ptr<LifeToken> life;
  };

  [[noreturn]] static void MissingSystem(const char* name);
  GameObject& NewObject(std::string name, bool isTemplate);
  GameObject& CloneTree(const GameObject& original, Transform* parent, bool isRoot, CloneMap& map);
  GameObject& CloneWithReferences(const GameObject& original);
  void NotifyLayerChanged(GameObject& object);
  void Activate(GameObject& object);    // Awake/OnEnable for components now active
  void Deactivate(GameObject& object);  // OnDisable for components no longer active
  void AwakeAndEnable(Component& component);
  void DisableComponent(Component& component);
  void RunPendingStarts();
  void RunFixedStep(float step);
  void ResumeRoutines(WaitKind phase);
  void ResumeEntry(RoutineEntry& entry);
  void FinishEntry(RoutineEntry& entry);
  void RunDueDelayedTasks();
  bool IsHeld(const void* owner) const;
  void ShiftHeldClocks();
  void FlushDestroyed();
  void DestroyNow(GameObject& object);
  void DestroyComponentNow(Component& component);
  void UnloadScene();
  void ForEachLiveComponent(const std::function<void(Component&)>& visit, bool requireEnabled);

  std::vector<std::unique_ptr<EngineSystem>> systems_;
  ServiceRegistry services_;
  std::unordered_map<std::type_index, EngineSystem*> systemsByType_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<std::unique_ptr<GameObject>> templates_;
  std::vector<Component*> pendingStart_;
  bool destroyPending_ = false;
  std::uint64_t objectSerial_ = 0;

  std::vector<SceneDefinition> scenes_;
  int activeScene_ = -1;
  int sceneToLoad_ = -1;

  std::vector<std::unique_ptr<RoutineEntry>> routines_;
  std::uint64_t routineSerial_ = 0;
  std::uint64_t resumePass_ = 0;
  std::vector<DelayedTask> delayed_;
  std::uint64_t delayedSerial_ = 0;
  std::vector<HeldOwner> held_;
  double fixedAccumulator_ = 0;
};

// The single-instance rule shared by the game's controllers: the first live T of its world becomes
// the world's T service (and its Also... service, for the bases and interfaces others look it up
// by); a later copy destroys its own scene object. Returns true when `self` is (or has become) the
// service.
template <class T, class... Also>
bool ClaimSingleInstance(T& self) {
  if (self.world().services().template Claim<T, Also...>(self)) return true;
  DestroyObjectOf(self);
  return false;
}

}  // namespace bq

/*
 * Runs the engine's world: it owns the game objects and systems and moves them through a fixed
 * order of work each frame. Frame advances the clocks, then runs pending starts, fixed steps,
 * updates, delayed tasks, queued jobs, routines and rendering. Destroying an object only sets
 * flags; FlushDestroyed, called at set points between those stages, runs the closing hooks and
 * frees the memory, so pointers stay usable within a stage. Hooks may create objects, components,
 * systems, routines or tasks while a list is being walked, so the loops use indexes, copies or
 * swapped-out lists. Life tokens tell routines, holds and delayed tasks when their owner is gone.
 */
#include "engine/World.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "engine/Assert.h"
#include "engine/Log.h"

namespace bq {
namespace {

// Runs `hook` on every system in the order they were added. A hook may add a system (a look-up
// that creates one on first use, such as a report from a network callback), so the walk goes by
// index over a vector that may grow; a system added meanwhile hears the same hook.
template <class Hook>
void ForEachSystem(std::vector<std::unique_ptr<EngineSystem>>& systems, Hook hook) {
  // The hook receives the heap object, not the vector slot, so its reference stays good when the
  // vector reallocates under it.
  for (std::size_t index = 0; index < systems.size(); ++index) hook(*systems[index]);
}

}  // namespace

// One started routine. An entry whose handle is empty is finished and stays in routines_ only
// until ResumeRoutines erases it, so stopping a routine never shifts a list that is being walked.
struct World::RoutineEntry {
  std::uint64_t id = 0;
  Component* owner = nullptr;
  std::weak_ptr<LifeToken> ownerLife;
  Routine::Handle handle;
  WaitKind kind = WaitKind::None;
  // Measured on time.time for a Seconds wait and on time.unscaledTime for a SecondsRealtime wait;
  // other kinds ignore it.
  double until = 0;
  std::function<bool()> condition;
  // The value of resumePass_ when the routine last suspended; only a later pass may resume it.
  std::uint64_t suspendPass = 0;
  // True while the coroutine is executing. Its frame must not be destroyed then, so a stop only
  // sets `stopped` and ResumeEntry finishes the job.
  bool running = false;
  bool stopped = false;
};

struct World::DelayedTask {
  double due = 0;
  // Breaks ties between tasks with the same due time, so they run in the order they were
  // scheduled.
  std::uint64_t serial = 0;
  // Needed because an ownerless task and a task whose owner has died both have an expired token;
  // only the second must be skipped.
  bool hasOwner = false;
  std::weak_ptr<LifeToken> owner;
  std::function<void()> task;
  const Component* ownerKey = nullptr;  // compared with held owners only, never dereferenced
};

World::World(std::uint64_t seed) : random(seed) {}

// The order matters: services are cleared before the objects, so a look-up from a component's
// destructor finds no half-destroyed service, and the systems go last, so they outlive every
// component.
World::~World() {
  // Routines first: their frames may refer to components.
  for (auto& entry : routines_) {
    if (entry->handle) entry->handle.destroy();
  }
  routines_.clear();
  services_.Clear();
  objects_.clear();
  templates_.clear();
  systems_.clear();
}

// Declared noreturn, and Get dereferences its null result if control ever came back, so
// AssertFailed has to end the program.
void World::MissingSystem(const char* name) {
  bq::detail::AssertFailed("world.TryGet<S>() != nullptr", std::string("the world has no system or service ") + name,
                           __FILE__, __LINE__);
}

// ---- objects ---------------------------------------------------------------------------

GameObject& World::NewObject(std::string name, bool isTemplate) {
  auto object = std::make_unique<GameObject>(*this, std::move(name));
  object->isTemplate_ = isTemplate;
  object->creationSerial_ = ++objectSerial_;
  // Taken before the move into the list; the object stays at its heap address, so the reference
  // outlives any growth of the vector.
  GameObject& ref = *object;
  (isTemplate ? templates_ : objects_).push_back(std::move(object));
  return ref;
}

GameObject& World::CreateObject(std::string name, Transform* parent) {
  // A child of a template becomes a template too, which keeps it out of objects_ and so out of
  // look-ups, updates and scene unloading.
  GameObject& object = NewObject(std::move(name), parent && parent->gameObject().IsTemplate());
  if (parent) object.transform().SetParent(parent, false);
  return object;
}

GameObject& World::CreateTemplate(std::string name) { return NewObject(std::move(name), true); }

// The first of two cloning passes: it copies the tree and records each original with its copy in
// `map`. No hook runs here, because references inside the copies may still point at the originals.
// Components and children already marked destroyed are left out.
GameObject& World::CloneTree(const GameObject& original, Transform* parent, bool isRoot, CloneMap& map) {
  GameObject& copy = NewObject(isRoot ? original.name() + " (Clone)" : original.name(), false);
  map.Add(&original, &copy);
  copy.tag_ = original.tag_;
  copy.layer_ = original.layer_;
  copy.activeSelf_ = original.activeSelf_;
  copy.transform_.localPosition_ = original.transform_.localPosition_;
  copy.transform_.localRotation_ = original.transform_.localRotation_;
  copy.transform_.localScale_ = original.transform_.localScale_;
  if (parent) copy.transform_.SetParent(parent, false);
  for (auto& component : original.components_) {
    if (component->destroyed_) continue;
    auto cloned = component->Clone();
    cloned->owner_ = &copy;
    map.Add(component.get(), cloned.get());
    copy.components_.push_back(std::move(cloned));
  }
  for (Transform* child : original.transform_.children()) {
    if (child->gameObject().destroyed_) continue;
    CloneTree(child->gameObject(), &copy.transform_, false, map);
  }
  return copy;
}

// The second pass remaps references only when the whole tree exists, since a component may refer
// to a sibling or child that is cloned after it. The explicit stack visits each copied object
// once.
GameObject& World::CloneWithReferences(const GameObject& original) {
  CloneMap map;
  GameObject& copy = CloneTree(original, nullptr, true, map);
  std::vector<GameObject*> pending{&copy};
  while (!pending.empty()) {
    GameObject* object = pending.back();
    pending.pop_back();
    for (auto& component : object->components_) component->RemapReferences(map);
    for (Transform* child : object->transform_.children()) pending.push_back(&child->gameObject());
  }
  return copy;
}

GameObject& World::Instantiate(const GameObject& original) {
  GameObject& copy = CloneWithReferences(original);
  // A clone of a scene object's child keeps its world place, as a root object.
  copy.transform_.localPosition_ = original.transform_.position();
  copy.transform_.localRotation_ = original.transform_.rotation();
  // Activation comes last, so Awake and OnEnable see remapped references and the final position.
  if (copy.activeInHierarchy()) Activate(copy);
  return copy;
}

GameObject& World::Instantiate(const GameObject& original, Vec3 position, float rotation) {
  GameObject& copy = CloneWithReferences(original);
  copy.transform_.localPosition_ = position;
  copy.transform_.localRotation_ = rotation;
  if (copy.activeInHierarchy()) Activate(copy);
  return copy;
}

// Only marks the object, its components and its whole subtree; hooks and freeing wait for
// FlushDestroyed. The flag check makes a repeated call harmless.
void World::Destroy(GameObject& object) {
  if (object.destroyed_) return;
  object.destroyed_ = true;
  for (auto& component : object.components_) component->destroyed_ = true;
  for (Transform* child : object.transform_.children()) Destroy(child->gameObject());
  destroyPending_ = true;
}

void World::Destroy(Component& component) {
  if (component.destroyed_) return;
  component.destroyed_ = true;
  destroyPending_ = true;
}

void World::DontDestroyOnLoad(GameObject& object) {
  // The flag goes on the topmost ancestor because UnloadScene looks only there; marking a child
  // therefore keeps its entire tree.
  Transform* root = &object.transform();
  while (root->parent()) root = root->parent();
  root->gameObject().keepAcrossLoads_ = true;
}

// Scans in creation order and returns the first match, so with duplicate names the oldest active
// object wins.
GameObject* World::Find(std::string_view name) const {
  for (auto& object : objects_) {
    if (!object->destroyed_ && object->name_ == name && object->activeInHierarchy()) return object.get();
  }
  return nullptr;
}

GameObject* World::FindWithTag(std::string_view tag) const {
  for (auto& object : objects_) {
    if (!object->destroyed_ && object->tag_ == tag && object->activeInHierarchy()) return object.get();
  }
  return nullptr;
}

std::vector<GameObject*> World::FindGameObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> found;
  for (auto& object : objects_) {
    if (!object->destroyed_ && object->tag_ == tag && object->activeInHierarchy()) found.push_back(object.get());
  }
  return found;
}

std::vector<GameObject*> World::Objects() const {
  std::vector<GameObject*> live;
  for (auto& object : objects_) {
    if (!object->destroyed_) live.push_back(object.get());
  }
  return live;
}

void World::NotifyLayerChanged(GameObject& object) {
  if (object.isTemplate_) return;
  ForEachSystem(systems_, [&](EngineSystem& system) { system.OnLayerChanged(object); });
}

// ---- component life ---------------------------------------------------------------------

void World::AwakeAndEnable(Component& component) {
  if (component.destroyed_) return;
  if (!component.awoken_) {
    component.awoken_ = true;
    component.Awake();
    // Awake may have destroyed this component or its object, in which case it must not be enabled.
    if (component.destroyed_ || component.owner_->destroyed_) return;
  }
  if (component.enabled_ && !component.enabledCalled_ && component.owner_->activeInHierarchy()) {
    // Set before the call, so an activation triggered from inside OnEnable does not run OnEnable
    // twice.
    component.enabledCalled_ = true;
    component.OnEnable();
    // A component that is disabled and enabled again before its Start can be queued twice;
    // RunPendingStarts skips the second entry by its started_ flag.
    if (!component.started_) pendingStart_.push_back(&component);
  }
}

// The enabledCalled_ flag pairs each OnDisable with one earlier OnEnable, so a component that was
// never enabled hears nothing.
void World::DisableComponent(Component& component) {
  if (!component.enabledCalled_) return;
  component.enabledCalled_ = false;
  component.OnDisable();
}

// Parents wake before their children. Components are walked by index because Awake may add more,
// and the child list is copied because a hook may reparent. An object switched off in its own
// right ends the descent, leaving its subtree asleep.
void World::Activate(GameObject& object) {
  if (object.destroyed_ || !object.activeSelf_) return;
  for (std::size_t index = 0; index < object.components_.size(); ++index) {
    AwakeAndEnable(*object.components_[index]);
  }
  auto children = object.transform_.children();
  for (Transform* child : children) Activate(child->gameObject());
}

void World::Deactivate(GameObject& object) {
  for (std::size_t index = 0; index < object.components_.size(); ++index) {
    Component& component = *object.components_[index];
    DisableComponent(component);
    // Routines stop with their object's deactivation.
    StopRoutinesOf(component);
  }
  auto children = object.transform_.children();
  for (Transform* child : children) {
    // A child that was already off by itself had its components disabled earlier, so its subtree
    // is skipped.
    if (child->gameObject().activeSelf_) Deactivate(child->gameObject());
  }
}

void World::RunPendingStarts() {
  std::vector<Component*> starting;
  // Swapping the list out lets a Start enable further components; those land in pendingStart_ and
  // wait for the next call.
  starting.swap(pendingStart_);
  // The list holds raw pointers: everything in it is alive, because destruction removes its
  // components from the list (DestroyComponentNow).
  for (Component* component : starting) {
    // An inactive component is dropped here without being started; AwakeAndEnable queues it again
    // when it is next enabled.
    if (component->started_ || !component->isActiveAndEnabled()) continue;
    component->started_ = true;
    component->Start();
  }
}

// Both counts are fixed before the walk, so objects and components added by a visit are first
// visited in the next walk; the second bound guards against a list that shrank. With
// requireEnabled, a component is skipped until its Start has run.
void World::ForEachLiveComponent(const std::function<void(Component&)>& visit, bool requireEnabled) {
  std::size_t objectCount = objects_.size();
  for (std::size_t objectIndex = 0; objectIndex < objectCount && objectIndex < objects_.size(); ++objectIndex) {
    GameObject& object = *objects_[objectIndex];
    if (object.destroyed_ || !object.activeInHierarchy()) continue;
    std::size_t componentCount = object.components_.size();
    for (std::size_t index = 0; index < componentCount && index < object.components_.size(); ++index) {
      Component& component = *object.components_[index];
      if (component.destroyed_) continue;
      if (requireEnabled && (!component.enabled_ || !component.started_)) continue;
      visit(component);
      // The visit may have destroyed or deactivated its own object, and then the remaining
      // components must not be called.
      if (object.destroyed_ || !object.activeInHierarchy()) break;
    }
  }
}

// ---- destruction ----------------------------------------------------------------------------

void World::DestroyComponentNow(Component& component) {
  // The order lets each hook work on intact state: routines end first, then OnDisable, then
  // OnDestroy. The registry entry goes after OnDestroy, so the component can still be resolved as
  // a service during its own hooks.
  StopRoutinesOf(component);
  if (component.owner_->activeInHierarchy()) DisableComponent(component);
  // A component that never had Awake gets no OnDestroy either.
  if (component.awoken_) component.OnDestroy();
  services_.Forget(component);
  std::erase(pendingStart_, &component);
}

// Runs the closing hooks depth first, children before parents. Nothing is freed here, so a
// parent's OnDestroy can still touch its children's memory.
void World::DestroyNow(GameObject& object) {
  auto children = object.transform_.children();
  for (Transform* child : children) {
    child->gameObject().destroyed_ = true;
    DestroyNow(child->gameObject());
  }
  for (std::size_t index = 0; index < object.components_.size(); ++index) {
    Component& component = *object.components_[index];
    component.destroyed_ = true;
    DestroyComponentNow(component);
  }
  object.destroyed_ = true;
}

// A closing hook may destroy more objects, so the work repeats until nothing is pending. The limit
// of 16 rounds stops hooks that keep destroying new objects from hanging the frame; what is left
// stays pending for the next flush.
void World::FlushDestroyed() {
  int rounds = 0;
  while (destroyPending_ && rounds++ < 16) {
    destroyPending_ = false;
    // The dying are collected before any hook runs, because a hook may create objects and so
    // reallocate objects_.
    std::vector<GameObject*> dying;
    std::vector<Component*> dyingComponents;
    for (auto& object : objects_) {
      if (object->destroyed_) {
        // Children are handled by their parent's DestroyNow.
        Transform* parent = object->transform_.parent();
        if (!parent || !parent->gameObject().destroyed_) dying.push_back(object.get());
        continue;
      }
      for (auto& component : object->components_) {
        if (component->destroyed_) dyingComponents.push_back(component.get());
      }
    }
    for (GameObject* object : dying) DestroyNow(*object);
    for (Component* component : dyingComponents) DestroyComponentNow(*component);
    for (auto& object : objects_) {
      if (object->destroyed_) continue;
      std::erase_if(object->components_,
                    [](const std::unique_ptr<Component>& component) { return component->destroyed_; });
    }
    // Detach the dying roots from surviving parents, then free them.
    std::erase_if(objects_, [](const std::unique_ptr<GameObject>& object) { return object->destroyed_; });
  }
}

// ---- routines -------------------------------------------------------------------------------

RoutineHandle World::StartRoutine(Component& owner, Routine routine) {
  // Release hands the coroutine frame to this function, so each path must either store the handle
  // in an entry or destroy it.
  Routine::Handle handle = routine.Release();
  if (!handle) return {};
  if (owner.destroyed_) {
    handle.destroy();
    return {};
  }
  auto entry = std::make_unique<RoutineEntry>();
  entry->id = ++routineSerial_;
  entry->owner = &owner;
  entry->ownerLife = owner.Life();
  entry->handle = handle;
  // The entry lives on the heap, so this reference survives when the routine's first part starts
  // other routines and routines_ grows.
  RoutineEntry& ref = *entry;
  routines_.push_back(std::move(entry));
  RoutineHandle result{ref.id};
  // The first part runs inside this call.
  ResumeEntry(ref);
  return result;
}

void World::ResumeEntry(RoutineEntry& entry) {
  entry.running = true;
  entry.handle.resume();
  entry.running = false;
  // Covers a routine that was stopped while it ran, by itself or by the destruction of its owner:
  // now that it has suspended, its frame can be destroyed.
  if (entry.stopped || entry.handle.done()) {
    FinishEntry(entry);
    return;
  }
  WaitState& wait = entry.handle.promise().wait;
  entry.kind = wait.kind;
  entry.condition = std::move(wait.condition);
  entry.suspendPass = resumePass_;
  // A 2 second wait begun at time.time 10 gives 12. The start is the frame's clock value, not the
  // moment within the frame.
  if (wait.kind == WaitKind::Seconds) entry.until = time.time + wait.seconds;
  if (wait.kind == WaitKind::SecondsRealtime) entry.until = time.unscaledTime + wait.seconds;
  wait = {};
}

void World::FinishEntry(RoutineEntry& entry) {
  if (entry.handle) {
    entry.handle.destroy();
    entry.handle = {};
  }
  entry.stopped = true;
}

// An unknown or already finished id is ignored.
void World::StopRoutine(RoutineHandle handle) {
  if (!handle.IsValid()) return;
  for (auto& entry : routines_) {
    if (entry->id != handle.id || !entry->handle) continue;
    // A routine that stops itself is finished when it next suspends.
    entry->stopped = true;
    if (!entry->running) FinishEntry(*entry);
    return;
  }
}

void World::StopRoutinesOf(const Component& owner) {
  for (auto& entry : routines_) {
    if (entry->owner != &owner || !entry->handle) continue;
    entry->stopped = true;
    if (!entry->running) FinishEntry(*entry);
  }
}

bool World::IsRoutineRunning(RoutineHandle handle) const {
  for (auto& entry : routines_) {
    // A routine that has been stopped but is still executing counts as not running.
    if (entry->id == handle.id) return entry->handle && !entry->stopped;
  }
  return false;
}

int World::RunningRoutineCount() const {
  int count = 0;
  for (auto& entry : routines_) count += (entry->handle && !entry->stopped) ? 1 : 0;
  return count;
}

void World::ResumeRoutines(WaitKind phase) {
  // Each call is a new pass. A routine that suspends during pass 8 stores 8, fails the `8 >= 8`
  // test for the rest of that pass and can be resumed from pass 9 on, so one pass never resumes a
  // routine twice.
  std::uint64_t pass = ++resumePass_;
  // Routines started during this pass lie beyond `count` and are left for a later one.
  std::size_t count = routines_.size();
  for (std::size_t index = 0; index < count && index < routines_.size(); ++index) {
    RoutineEntry& entry = *routines_[index];
    if (!entry.handle || entry.stopped || entry.running || entry.suspendPass >= pass) continue;
    if (entry.ownerLife.expired()) {
      FinishEntry(entry);
      continue;
    }
    if (IsHeld(entry.owner)) continue;
    bool due = false;
    // Timed and conditional waits are tested only in the NextFrame phase, so a Seconds wait ends
    // on the first such pass at or after its time. An Until without a condition is due at once.
    switch (entry.kind) {
      case WaitKind::EndOfFrame: due = phase == WaitKind::EndOfFrame; break;
      case WaitKind::FixedUpdate: due = phase == WaitKind::FixedUpdate; break;
      case WaitKind::NextFrame:
      case WaitKind::None: due = phase == WaitKind::NextFrame; break;
      case WaitKind::Seconds: due = phase == WaitKind::NextFrame && time.time >= entry.until; break;
      case WaitKind::SecondsRealtime: due = phase == WaitKind::NextFrame && time.unscaledTime >= entry.until; break;
      case WaitKind::Until: due = phase == WaitKind::NextFrame && (!entry.condition || entry.condition()); break;
    }
    // The condition may have stopped this routine.
    if (due && entry.handle && !entry.stopped) ResumeEntry(entry);
  }
  // Finished entries are removed only here; one still marked running is kept, because ResumeEntry
  // will use it again when control returns.
  std::erase_if(routines_,
                [](const std::unique_ptr<RoutineEntry>& entry) { return !entry->handle && !entry->running; });
}

// ---- delayed tasks ------------------------------------------------------------------------

void World::RunAfter(int milliseconds, std::function<void()> task) {
  // A negative delay counts as zero. 1500 ms asked for at unscaledTime 10 is due at 11.5.
  delayed_.push_back(
      {time.unscaledTime + std::max(0, milliseconds) / 1000.0, ++delayedSerial_, false, {}, std::move(task)});
}

void World::RunAfter(int milliseconds, const Component& owner, std::function<void()> task) {
  delayed_.push_back({time.unscaledTime + std::max(0, milliseconds) / 1000.0, ++delayedSerial_, true, owner.Life(),
                      std::move(task), &owner});
}

void World::CancelDelayedTasksOf(const Component& owner) {
  std::erase_if(delayed_, [&owner](const DelayedTask& task) { return task.ownerKey == &owner; });
}

void World::Hold(const Component& owner) {
  // Checking first keeps one record per owner, so a single Unhold is enough however often Hold was
  // called.
  if (!IsHeld(owner)) held_.push_back({&owner, owner.Life()});
}

void World::Unhold(const Component& owner) {
  std::erase_if(held_, [&owner](const HeldOwner& held) { return held.owner == &owner; });
}

bool World::IsHeld(const Component& owner) const { return IsHeld(static_cast<const void*>(&owner)); }

bool World::IsHeld(const void* owner) const {
  if (owner == nullptr) return false;
  for (const HeldOwner& held : held_) {
    // The token check matters because a new component may be allocated at the address of a dead
    // held one and must not inherit its hold.
    if (held.owner == owner && !held.life.expired()) return true;
  }
  return false;
}

// Once a frame, before anything is due: what a held owner waits for moves on by this frame's
// time, so it has the same time left when it is let go.
void World::ShiftHeldClocks() {
  std::erase_if(held_, [](const HeldOwner& held) { return held.life.expired(); });
  if (held_.empty()) return;
  for (DelayedTask& task : delayed_) {
    // A task due at 12 when the clock reads 10 has 2 seconds left; after one held second it is due
    // at 13 with the clock at 11, still 2 seconds away.
    if (IsHeld(task.ownerKey)) task.due += time.unscaledDeltaTime;
  }
  for (auto& entry : routines_) {
    if (!IsHeld(entry->owner)) continue;
    // Each kind moves by the same delta that advanced the clock it is compared with.
    if (entry->kind == WaitKind::Seconds) entry->until += time.deltaTime;
    if (entry->kind == WaitKind::SecondsRealtime) entry->until += time.unscaledDeltaTime;
  }
}

void World::RunDueDelayedTasks() {
  // Due tasks are moved out before any runs, so a task may call RunAfter freely; even a zero delay
  // then waits for the next call.
  std::vector<DelayedTask> due;
  for (auto it = delayed_.begin(); it != delayed_.end();) {
    // The tolerance keeps accumulated rounding in the clock from delaying a task by a frame.
    if (it->due <= time.unscaledTime + 1e-9 && !IsHeld(it->ownerKey)) {
      due.push_back(std::move(*it));
      it = delayed_.erase(it);
    } else {
      ++it;
    }
  }
  std::sort(due.begin(), due.end(), [](const DelayedTask& a, const DelayedTask& b) {
    return a.due != b.due ? a.due < b.due : a.serial < b.serial;
  });
  for (auto& task : due) {
    // Tested just before each task rather than when collecting, since an earlier task may have
    // ended this owner's life.
    if (task.hasOwner && task.owner.expired()) continue;
    if (task.task) task.task();
  }
}

// ---- scenes -------------------------------------------------------------------------------

int World::AddScene(SceneDefinition scene) {
  scenes_.push_back(std::move(scene));
  return static_cast<int>(scenes_.size()) - 1;
}

bool World::LoadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(scenes_.size())) {
    Log::ErrorF("scene: no scene with build index {}", buildIndex);
    return false;
  }
  // Only records the request, which Frame carries out after its last flush; a later valid call in
  // the same frame replaces it.
  sceneToLoad_ = buildIndex;
  return true;
}

bool World::LoadScene(std::string_view name) {
  for (std::size_t index = 0; index < scenes_.size(); ++index) {
    if (scenes_[index].name == name) return LoadScene(static_cast<int>(index));
  }
  Log::ErrorF("scene: no scene named '{}'", name);
  return false;
}

std::string World::ActiveSceneName() const {
  return activeScene_ >= 0 && activeScene_ < static_cast<int>(scenes_.size()) ? scenes_[activeScene_].name
                                                                              : std::string();
}

void World::UnloadScene() {
  // Systems hear of the unloading while the scene's objects still exist.
  ForEachSystem(systems_, [&](EngineSystem& system) { system.OnSceneUnloading(); });
  for (auto& object : objects_) {
    Transform* root = &object->transform_;
    while (root->parent()) root = root->parent();
    // Only roots are passed to Destroy, which takes their children along.
    if (!root->gameObject().keepAcrossLoads_ && !object->destroyed_ && !object->transform_.parent()) Destroy(*object);
  }
  FlushDestroyed();
}

void World::LoadSceneNow(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(scenes_.size())) {
    Log::ErrorF("scene: no scene with build index {}", buildIndex);
    return;
  }
  // Cleared before the unload and build, so a LoadScene called from a hook or from the scene's
  // builder is kept as a new request.
  sceneToLoad_ = -1;
  UnloadScene();
  // Set after the unload, so closing hooks still see the old scene as the active one.
  activeScene_ = buildIndex;
  Log::InfoF("scene: loading {} ({})", buildIndex, scenes_[buildIndex].name);
  if (scenes_[buildIndex].build) scenes_[buildIndex].build(*this);
}

// ---- the frame ----------------------------------------------------------------------------

void World::RunFixedStep(float step) {
  time.inFixedStep = true;
  float frameDelta = time.deltaTime;
  // Code that reads deltaTime during the step gets the step length; the frame's own value is put
  // back at the end for Update.
  time.deltaTime = step;
  ForEachLiveComponent([](Component& component) { component.FixedUpdate(); }, true);
  ForEachSystem(systems_, [&](EngineSystem& system) { system.PhysicsStep(step); });
  ResumeRoutines(WaitKind::FixedUpdate);
  FlushDestroyed();
  time.fixedTime += step;
  ++time.fixedStepCount;
  time.deltaTime = frameDelta;
  time.inFixedStep = false;
}

void World::Frame(float unscaledSeconds) {
  unscaledSeconds = std::max(0.0f, unscaledSeconds);
  ++time.frameCount;
  time.unscaledDeltaTime = unscaledSeconds;
  // The cap applies before scaling: a 2 second hitch at timeScale 0.5 with a cap of 1/3 simulates
  // about 0.167 seconds. The unscaled clock still advances by the full 2 seconds.
  time.deltaTime = std::min(unscaledSeconds, time.maximumDeltaTime) * std::max(0.0f, time.timeScale);
  time.time += time.deltaTime;
  time.unscaledTime += unscaledSeconds;

  // Must follow the clock update and precede every due test, or a held wait could lose this
  // frame's time.
  ShiftHeldClocks();
  ForEachSystem(systems_, [&](EngineSystem& system) { system.BeginFrame(); });
  RunPendingStarts();

  // Scaled time is spent in whole steps and the rest carried over: 0.05 seconds with a 0.02 step
  // runs two steps and leaves 0.01. At timeScale 0 nothing accumulates.
  fixedAccumulator_ += time.deltaTime;
  // A small tolerance keeps 0.02 s steps from slipping a frame through rounding.
  while (time.fixedDeltaTime > 0 && fixedAccumulator_ + 1e-7 >= time.fixedDeltaTime) {
    // Copied because FixedUpdate may change fixedDeltaTime; the amount subtracted and the amount
    // simulated must agree.
    float step = time.fixedDeltaTime;
    fixedAccumulator_ -= step;
    RunFixedStep(step);
  }
  // The tolerance can let a step run slightly early and leave a tiny negative remainder.
  if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;

  // Components enabled during the fixed steps get their Start before this frame's Update.
  RunPendingStarts();
  ForEachLiveComponent([](Component& component) { component.Update(); }, true);
  RunDueDelayedTasks();
  mainThreadJobs.Drain();
  ResumeRoutines(WaitKind::NextFrame);
  ForEachSystem(systems_, [&](EngineSystem& system) { system.AfterUpdate(); });
  ForEachLiveComponent([](Component& component) { component.LateUpdate(); }, true);
  // Flushed before rendering, so systems do not draw objects destroyed during the updates.
  FlushDestroyed();

  ForEachSystem(systems_, [&](EngineSystem& system) { system.Render(); });
  ResumeRoutines(WaitKind::EndOfFrame);
  FlushDestroyed();

  if (sceneToLoad_ >= 0) LoadSceneNow(sceneToLoad_);
  ForEachSystem(systems_, [&](EngineSystem& system) { system.EndFrame(); });
}

void World::SetApplicationPaused(bool paused) {
  // Passing false also reaches components that are disabled or not yet started, as long as their
  // object is active.
  ForEachLiveComponent([paused](Component& component) { component.OnApplicationPause(paused); }, false);
}

void World::SetApplicationFocus(bool focused) {
  ForEachSystem(systems_, [&](EngineSystem& system) { system.OnApplicationFocus(focused); });
  ForEachLiveComponent([focused](Component& component) { component.OnApplicationFocus(focused); }, false);
}

void World::DumpComponents(nlohmann::json& out) const {
  for (auto& object : objects_) {
    if (object->destroyed_ || !object->activeInHierarchy()) continue;
    for (auto& component : object->components_) {
      // Each component writes into the same `out`, and disabled components are included.
      if (!component->destroyed_) component->Dump(out);
    }
  }
}

}  // namespace bq

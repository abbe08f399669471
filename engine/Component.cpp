/*
 * Carries the parts of a component that need the world or its object: enabling, routines, and
 * operations and messages called by name. Hooks and routines go through the world, while named
 * calls are looked up in the component's own maps. Most of it needs an owner, which a new or
 * freshly cloned component does not have yet.
 */
#include "engine/Component.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"

namespace bq {

// A clone starts fresh: no owner yet, no life of its own shared with the original, no
// registered operations (they capture the original's address; components register them in
// Awake, which the clone runs again).
Component::Component(const Component& other) : enabled_(other.enabled_) {}

Component::~Component() = default;

// Both dereference the owner unchecked, so they may be called only once the component belongs to
// an object, not in a constructor.
Transform& Component::transform() const { return owner_->transform(); }
World& Component::world() const { return owner_->world(); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Before Awake, on a template or on an inactive object only the flag changes and no hook runs;
  // after Awake on an active object the world is told at once.
  if (!owner_ || owner_->IsTemplate() || destroyed_ || !awoken_) return;
  if (!owner_->activeInHierarchy()) return;
  if (enabled) {
    world().AwakeAndEnable(*this);
  } else {
    world().DisableComponent(*this);
  }
}

bool Component::isActiveAndEnabled() const { return owner_ && enabled_ && !destroyed_ && owner_->activeInHierarchy(); }

RoutineHandle Component::StartCoroutine(Routine routine) { return world().StartRoutine(*this, std::move(routine)); }
void Component::StopCoroutine(RoutineHandle handle) { world().StopRoutine(handle); }
void Component::StopAllCoroutines() { world().StopRoutinesOf(*this); }

void Component::RegisterOperation(std::string name, std::function<void()> operation) {
  // Registering a name again replaces the earlier operation.
  operations_[std::move(name)] = std::move(operation);
}

bool Component::HasOperation(std::string_view name) const { return operations_.contains(std::string(name)); }

bool Component::InvokeOperation(std::string_view name) {
  auto found = operations_.find(std::string(name));
  if (found == operations_.end()) {
    Log::ErrorF("ui: no operation named '{}' on {}", name, owner_ ? owner_->name() : std::string("?"));
    return false;
  }
  auto operation = found->second;  // a copy: the operation may re-register itself
  operation();
  return true;
}

void Component::RegisterMessage(std::string name, std::function<void(const std::any&)> handler) {
  messages_[std::move(name)] = std::move(handler);
}

bool Component::ReceiveMessage(std::string_view name, const std::any& argument) {
  auto found = messages_.find(std::string(name));
  if (found != messages_.end()) {
    // Copied so that a handler which registers its own name again does not destroy the function
    // being run.
    auto handler = found->second;
    handler(argument);
    return true;
  }
  // Registered handlers come first, so one named "OnTriggerEnter2D" replaces the hook for
  // messages. The pointer form of any_cast yields null for another type instead of throwing, and
  // the second test refuses a null collider.
  if (auto* collider = std::any_cast<Collider2D*>(&argument); collider && *collider) {
    if (name == "OnTriggerEnter2D") {
      OnTriggerEnter2D(**collider);
      return true;
    }
    if (name == "OnTriggerExit2D") {
      OnTriggerExit2D(**collider);
      return true;
    }
  }
  return false;
}

void DestroyObjectOf(Component& component) { component.world().Destroy(component.gameObject()); }

// Rethrows the current exception to learn its type, then logs and swallows it: the routine ends,
// but whoever resumed it carries on. Nothing may escape, since the function is noexcept and would
// terminate the program.
void Routine::promise_type::unhandled_exception() noexcept {
  try {
    throw;
  } catch (const std::exception& error) {
    Log::ErrorF("routine ended by an exception: {}", error.what());
  } catch (...) {
    Log::Error("routine ended by an unknown exception");
  }
}

}  // namespace bq

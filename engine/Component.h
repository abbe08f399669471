#pragma once
// Component: the unit of behaviour attached to a scene object. The world calls the hooks below
// on the main thread:
//   Awake         once, when the component is added to an object that is active in the hierarchy
//                 (or when its object first becomes active);
//   OnEnable      each time it becomes enabled and active (right after Awake the first time);
//   Start         once, before its first FixedUpdate or Update;
//   FixedUpdate   every physics step (0, 1 or several per frame);
//   Update        every frame; LateUpdate after every component's Update;
//   OnDisable     when disabled, deactivated or destroyed while enabled;
//   OnDestroy     when destroyed (after Awake only);
//   OnApplicationPause  when the window is minimised or restored;
//   OnApplicationFocus  when the player turns away from the game (the window loses the keyboard
//                 focus or is minimised) and when they come back;
//   OnCollisionEnter2D / OnTriggerEnter2D / OnTriggerExit2D  after each physics step, also to
//                 disabled components (not to destroyed ones).
// Only enabled components on active objects get Start, FixedUpdate, Update and LateUpdate.
//
// Components are cloned with their scene object (World::Instantiate): every concrete component
// derives from ComponentOf<Self>, which clones by copy constructor. A component that holds
// engine handles (bodies, textures) gives itself a copy constructor that leaves them empty.
#include <any>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Ref.h"
#include "engine/Routine.h"

namespace bq {

class GameObject;
class Transform;
class World;
class Collider2D;
struct Collision2D;

// Originals to clones, for one World::Instantiate: components that refer to objects or
// components inside the cloned tree point their clones at the clones (RemapReferences).
class CloneMap {
 public:
  void Add(const GameObject* original, GameObject* clone) { objects_[original] = clone; }
  void Add(const Component* original, Component* clone) { components_[original] = clone; }
  // The clone of a reference into the cloned tree; any other reference as it is.
  template <class T>
  Ref<T> Map(const Ref<T>& reference) const {
    T* target = reference.Get();
    if (!target) return reference;
    if constexpr (std::is_same_v<T, GameObject>) {
      auto found = objects_.find(target);
      return found == objects_.end() ? reference : Ref<T>(found->second);
    } else {
      auto found = components_.find(static_cast<const Component*>(target));
      if (found == components_.end()) return reference;
      return Ref<T>(dynamic_cast<T*>(found->second));
    }
  }

 private:
  std::unordered_map<const GameObject*, GameObject*> objects_;
  std::unordered_map<const Component*, Component*> components_;
};

class Component {
 public:
  Component() = default;
  Component(const Component& other);
  Component& operator=(const Component&) = delete;
  virtual ~Component();

  virtual std::unique_ptr<Component> Clone() const = 0;
  // After a clone of a whole tree exists and before it awakes: a component whose fields refer
  // into its own object tree maps them to the clones (map.Map(field)).
  virtual void RemapReferences(const CloneMap& /*map*/) {}

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  World& world() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled, and its object active in the hierarchy.
  bool isActiveAndEnabled() const;
  bool IsDestroyed() const { return destroyed_; }

  // Waiting routines owned by this component (see Routine.h).
  RoutineHandle StartCoroutine(Routine routine);
  void StopCoroutine(RoutineHandle handle);
  void StopAllCoroutines();

  // Operations by name: screen controls invoke them (a button's click names an operation), and
  // the scripted runner presses controls by the operation they are bound to.
  void RegisterOperation(std::string name, std::function<void()> operation);
  bool HasOperation(std::string_view name) const;
  // Runs the named operation; an unknown name is logged as an error and does nothing.
  bool InvokeOperation(std::string_view name);

  // Messages by name with one argument (GameObject::SendMessage). "OnTriggerEnter2D" and
  // "OnTriggerExit2D" with a Collider2D* reach the hooks of the same name without registration.
  void RegisterMessage(std::string name, std::function<void(const std::any&)> handler);
  bool ReceiveMessage(std::string_view name, const std::any& argument);

  // The scripted runner's dump: a component adds the fields it wants observed.
  virtual void Dump(nlohmann::json& /*out*/) const {}

  std::weak_ptr<LifeToken> Life() const { return life_; }

  // Engine hooks.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationFocus(bool /*focused*/) {}
  virtual void OnCollisionEnter2D(const Collision2D& /*collision*/) {}
  virtual void OnTriggerEnter2D(Collider2D& /*other*/) {}
  virtual void OnTriggerExit2D(Collider2D& /*other*/) {}

 private:
  friend class GameObject;
  friend class World;

  GameObject* owner_ = nullptr;
  std::shared_ptr<LifeToken> life_ = std::make_shared<LifeToken>();
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable delivered and OnDisable not yet
  bool destroyed_ = false;      // destruction requested
  std::unordered_map<std::string, std::function<void()>> operations_;
  std::unordered_map<std::string, std::function<void(const std::any&)>> messages_;
};

template <class Self>
class ComponentOf : public Component {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Self>(static_cast<const Self&>(*this)); }
};

// Destroys the scene object that carries the component (deferred like World::Destroy).
void DestroyObjectOf(Component& component);

}  // namespace bq

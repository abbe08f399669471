#pragma once
// ServiceRegistry: the world's single-instance components, found by type. A controller (the
// match, the screens, the sound player, ...) registers itself at Awake under its own type and,
// where others look it up by a base or an interface, under those too; anyone in the same world
// then resolves it with world.Get<T>() (it must be there) or world.TryGet<T>() (it may not be).
// An entry ends with its component: it is erased when the component is destroyed (with its
// object, or with the scene it belongs to), and a component destroyed in a way that skipped the
// erase is never returned, because the entry watches its life token. A second world has its own
// registry, so nothing is left over from one world (or one test) to the next.
#include <memory>
#include <typeindex>
#include <unordered_map>

#include "engine/Component.h"
#include "engine/Ref.h"

namespace bq {

class ServiceRegistry {
 public:
  // Makes `service` the T of the world, and also the Also... (bases or interfaces of T), in
  // place of any earlier one.
  template <class T, class... Also>
  void Register(T& service) {
    Put<T>(service, service);
    (Put<Also>(service, static_cast<Also&>(service)), ...);
  }

  // The single-instance rule: `service` becomes the T (and the Also...) unless another live T
  // holds the place; returns whether `service` holds it now. A T whose destruction is pending no
  // longer holds it.
  template <class T, class... Also>
  bool Claim(T& service) {
    T* current = TryGet<T>();
    if (current != nullptr && current != &service && !current->IsDestroyed()) return false;
    Register<T, Also...>(service);
    return true;
  }

  // The registered T, or nullptr.
  template <class T>
  T* TryGet() const {
    auto found = entries_.find(std::type_index(typeid(T)));
    if (found == entries_.end() || found->second.life.expired()) return nullptr;
    return static_cast<T*>(found->second.target);
  }

  // The registered T held by a Ref, which turns empty when the component behind it is destroyed
  // (for a T that is an interface, and so has no life token of its own); empty when there is none.
  template <class T>
  Ref<T> TryGetRef() const {
    auto found = entries_.find(std::type_index(typeid(T)));
    if (found == entries_.end() || found->second.life.expired()) return Ref<T>();
    return Ref<T>(static_cast<T*>(found->second.target), found->second.life);
  }

  // Whether `service` is the registered T.
  template <class T>
  bool Is(const T& service) const {
    return TryGet<T>() == &service;
  }

  // Erases every entry `component` was registered under (the world calls it as the component is
  // destroyed).
  void Forget(const Component& component) {
    std::erase_if(entries_, [&component](const auto& entry) { return entry.second.component == &component; });
  }
  // Erases every entry (the world's end).
  void Clear() { entries_.clear(); }

 private:
  struct Entry {
    void* target = nullptr;                // the component, as the type it is registered under
    const Component* component = nullptr;  // the same component, for Forget
    std::weak_ptr<LifeToken> life;
  };

  template <class Key, class T>
  void Put(const T& service, Key& asKey) {
    const Component& component = service;
    entries_[std::type_index(typeid(Key))] = Entry{&asKey, &component, component.Life()};
  }

  std::unordered_map<std::type_index, Entry> entries_;
};

}  // namespace bq

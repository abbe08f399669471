#pragma once
// Ref<T>: a non-owning reference to a scene object or component that knows when its target has
// been destroyed. The world owns every object; a Ref that outlives its target compares equal to
// nullptr and Get() returns nullptr, so stale references never touch freed memory.
#include <memory>

#include "engine/Assert.h"

namespace bq {

// Every object the world owns carries one of these; Refs watch it through a weak_ptr.
struct LifeToken {};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target, const std::weak_ptr<LifeToken>& token)
      : target_(target), token_(target ? token : std::weak_ptr<LifeToken>{}) {}
  // Any object with a Life() accessor (GameObject, Component) converts directly.
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(U* target)
      : target_(target), token_(target ? target->Life() : std::weak_ptr<LifeToken>{}) {}
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(U& target) : Ref(&target) {}
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : target_(other.Get()), token_(other.Token()) {}

  T* Get() const { return token_.expired() ? nullptr : target_; }
  // Through -> and * the target must be alive: test the Ref (or use Get()) when it may not be.
  T* operator->() const {
    T* target = Get();
    BQ_ASSERT(target != nullptr, "Ref used after its target was destroyed (or while empty)");
    return target;
  }
  T& operator*() const {
    T* target = Get();
    BQ_ASSERT(target != nullptr, "Ref used after its target was destroyed (or while empty)");
    return *target;
  }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(std::nullptr_t) const { return Get() == nullptr; }
  bool operator==(const Ref& other) const { return Get() == other.Get(); }
  bool operator==(const T* other) const { return Get() == other; }
  const std::weak_ptr<LifeToken>& Token() const { return token_; }
  void Reset() {
    target_ = nullptr;
    token_.reset();
  }

 private:
  T* target_ = nullptr;
  std::weak_ptr<LifeToken> token_;
};

}  // namespace bq

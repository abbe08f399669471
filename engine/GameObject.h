#pragma once
// Scene objects: a name, a tag, a layer (0..31), an active flag, a transform and components.
// The world owns every scene object (World::CreateObject, World::Instantiate); everyone else holds
// plain pointers for the length of a call or Ref<GameObject> across frames.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"

namespace bq {

class World;
class GameObject;

// Position, rotation (degrees about z, counter-clockwise) and scale, relative to the parent.
class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(&owner) {}

  GameObject& gameObject() const { return *owner_; }

  Vec3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vec3 position);
  float localRotation() const { return localRotation_; }
  void SetLocalRotation(float degrees);
  Vec3 localScale() const { return localScale_; }
  void SetLocalScale(Vec3 scale);

  // World space.
  Vec3 position() const;
  void SetPosition(Vec3 position);
  float rotation() const;
  void SetRotation(float degrees);
  Vec3 lossyScale() const;
  Vec2 up() const { return Rotate({0, 1}, rotation()); }
  Vec2 right() const { return Rotate({1, 0}, rotation()); }
  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;

  Transform* parent() const { return parent_; }
  // Re-parents; with worldPositionStays the world position and rotation are kept.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  const std::vector<Transform*>& children() const { return children_; }
  Transform* Find(std::string_view childName) const;

  // Grows on every change of this transform or an ancestor's: physics uses it to notice moves
  // made by game code.
  std::uint64_t Version() const;

 private:
  friend class GameObject;
  friend class World;
  void Touch() { ++version_; }

  GameObject* owner_;
  Vec3 localPosition_{};
  float localRotation_ = 0;
  Vec3 localScale_{1, 1, 1};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  std::uint64_t version_ = 1;
};

class GameObject {
 public:
  GameObject(World& world, std::string name);
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  ~GameObject();

  World& world() const { return *world_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void SetLayer(int layer);

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  void SetActive(bool active);

  // Templates are kept out of the scene: never updated, found or simulated; only cloned.
  bool IsTemplate() const { return isTemplate_; }
  bool IsDestroyed() const { return destroyed_; }

  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *component;
    Attach(std::move(component));
    return ref;
  }
  template <class T>
  T* GetComponent() const {
    for (auto& component : components_) {
      if (component->destroyed_) continue;
      if (auto* typed = dynamic_cast<T*>(component.get())) return typed;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> result;
    for (auto& component : components_) {
      if (component->destroyed_) continue;
      if (auto* typed = dynamic_cast<T*>(component.get())) result.push_back(typed);
    }
    return result;
  }
  template <class T>
  T* GetComponentInChildren() const {
    if (auto* own = GetComponent<T>()) return own;
    for (Transform* child : transform_.children()) {
      if (auto* found = child->gameObject().GetComponentInChildren<T>()) return found;
    }
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Delivers a message to every component of this object that has an operation of that name;
  // an object with none is no error. Returns how many received it.
  int SendMessage(std::string_view name, const std::any& argument = {});

  std::weak_ptr<LifeToken> Life() const { return life_; }
  Ref<GameObject> ref() { return Ref<GameObject>(this); }

 private:
  friend class World;
  friend class Transform;
  friend class Component;
  void Attach(std::unique_ptr<Component> component);

  World* world_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool isTemplate_ = false;
  bool destroyed_ = false;
  bool keepAcrossLoads_ = false;
  std::uint64_t creationSerial_ = 0;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  std::shared_ptr<LifeToken> life_ = std::make_shared<LifeToken>();
};

}  // namespace bq

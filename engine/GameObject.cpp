/*
 * Transforms store position, rotation and scale relative to their parent and work out world values
 * by walking up the parent chain on each read, so moving a parent needs no update of its children.
 * Setters change the local values and bump a version counter. Game objects own their components
 * and turn changes of layer or activity into calls on the world, which does the waking, enabling
 * and notifying.
 */
#include "engine/GameObject.h"

#include <algorithm>

#include "engine/World.h"

namespace bq {

void Transform::SetLocalPosition(Vec3 position) {
  localPosition_ = position;
  Touch();
}
void Transform::SetLocalRotation(float degrees) {
  localRotation_ = degrees;
  Touch();
}
void Transform::SetLocalScale(Vec3 scale) {
  localScale_ = scale;
  Touch();
}

Vec3 Transform::position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }

void Transform::SetPosition(Vec3 position) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(position) : position;
  Touch();
}

float Transform::rotation() const { return parent_ ? parent_->rotation() + localRotation_ : localRotation_; }

void Transform::SetRotation(float degrees) {
  // Angles are not wrapped: under a parent turned 90 degrees, asking for 30 stores -60.
  localRotation_ = parent_ ? degrees - parent_->rotation() : degrees;
  Touch();
}

Vec3 Transform::lossyScale() const {
  if (!parent_) return localScale_;
  Vec3 parentScale = parent_->lossyScale();
  return {parentScale.x * localScale_.x, parentScale.y * localScale_.y, parentScale.z * localScale_.z};
}

// Scale, then turn, then move. With the origin at (10, 0), scale 2 and rotation 90, local (1, 0)
// becomes (2, 0), then (0, 2), then (10, 2).
Vec3 Transform::TransformPoint(Vec3 local) const {
  Vec3 scale = lossyScale();
  Vec2 turned = Rotate({local.x * scale.x, local.y * scale.y}, rotation());
  Vec3 origin = position();
  return {origin.x + turned.x, origin.y + turned.y, origin.z + local.z * scale.z};
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  Vec3 origin = position();
  Vec3 scale = lossyScale();
  Vec2 turned = Rotate({world.x - origin.x, world.y - origin.y}, -rotation());
  // An axis scaled to zero has no inverse, so it yields 0 instead of infinity or NaN.
  auto divide = [](float value, float by) { return by != 0 ? value / by : 0.0f; };
  return {divide(turned.x, scale.x), divide(turned.y, scale.y), divide(world.z - origin.z, scale.z)};
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_ || parent == this) return;
  // Read before the link changes, because both values are computed through parent_. Scale is not
  // compensated: localScale_ keeps its number under the new parent.
  Vec3 worldPosition = position();
  float worldRotation = rotation();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (worldPositionStays) {
    SetPosition(worldPosition);
    SetRotation(worldRotation);
  }
  Touch();
}

Transform* Transform::Find(std::string_view childName) const {
  for (Transform* child : children_) {
    if (child->gameObject().name() == childName) return child;
  }
  return nullptr;
}

std::uint64_t Transform::Version() const { return parent_ ? version_ + parent_->Version() : version_; }

GameObject::GameObject(World& world, std::string name) : world_(&world), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() {
  for (Transform* child : transform_.children_) child->parent_ = nullptr;
  if (transform_.parent_) std::erase(transform_.parent_->children_, &transform_);
}

void GameObject::SetLayer(int layer) {
  layer = std::clamp(layer, 0, 31);
  if (layer == layer_) return;
  layer_ = layer;
  world_->NotifyLayerChanged(*this);
}

bool GameObject::activeInHierarchy() const {
  for (const Transform* node = &transform_; node; node = node->parent()) {
    if (!node->gameObject().activeSelf_) return false;
  }
  return !isTemplate_;
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  // Activity is sampled on both sides of the flip, so toggling an object under an inactive parent
  // only stores the flag and calls neither world method.
  bool wasActive = activeInHierarchy();
  activeSelf_ = active;
  bool nowActive = activeInHierarchy();
  if (!wasActive && nowActive) world_->Activate(*this);
  if (wasActive && !nowActive) world_->Deactivate(*this);
}

void GameObject::Attach(std::unique_ptr<Component> component) {
  Component& added = *component;
  // The owner must be set before AwakeAndEnable, so the component can reach its object while
  // waking.
  added.owner_ = this;
  components_.push_back(std::move(component));
  if (!isTemplate_ && !destroyed_ && activeInHierarchy()) world_->AwakeAndEnable(added);
}

int GameObject::SendMessage(std::string_view name, const std::any& argument) {
  int received = 0;
  // By index: a handler may add components to this object.
  for (std::size_t index = 0; index < components_.size(); ++index) {
    // This refers to the component itself, not its slot in the vector, so it stays valid when an
    // added component makes the vector reallocate.
    Component& component = *components_[index];
    if (component.destroyed_) continue;
    if (component.ReceiveMessage(name, argument)) ++received;
  }
  return received;
}

}  // namespace bq

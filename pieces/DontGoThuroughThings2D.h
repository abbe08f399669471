#pragma once
// DontGoThuroughThings2D: keeps a fast body from passing through colliders between two physics
// steps unnoticed. Every physics step it casts a ray along the way its object moved since the
// last step (when that way is longer than the smaller half-extent of its collider), and for each
// collider the ray hits, nearest first:
//   - with momentumTransferFraction f != 0, pushes the body that was hit at the hit point with
//     this body's momentum times f, and then (f < 1) with minus the momentum times (1 - f);
//   - stands the object at the hit point while it sends the message `MessageName` (argument: a
//     Collider2D*) to the trigger that was hit (Other; with this object's collider) and to its own
//     object (Self; with the collider that was hit).
// At the end of the step the object stands where the physics left it again.
//
// Messages go by name to every component of the receiving object that has that operation
// (GameObject::SendMessage); the default name reaches the trigger-entry hook, so a body that
// crosses a trigger within one step still gets the trigger's handling, and the trigger too.
//
// Needs a Rigidbody2D and a collider on its object; without either it logs an error on creation
// and switches itself off.
#include <cstdint>
#include <string>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/physics/PhysicsTypes.h"

namespace bq {

class Collider2D;
class Rigidbody2D;

// Who gets the message of a hit: a set of two flags.
enum class TriggerTarget : std::uint8_t { None = 0, Self = 1, Other = 2, Both = 3 };

constexpr bool HasTarget(TriggerTarget set, TriggerTarget flag) {
  return (static_cast<std::uint8_t>(set) & static_cast<std::uint8_t>(flag)) != 0;
}

class DontGoThuroughThings2D : public ComponentOf<DontGoThuroughThings2D> {
 public:
  static constexpr const char* DEFAULT_MESSAGE = "OnTriggerEnter2D";
  static constexpr const char* MISSING_PARTS_ERROR =
      "ProjectileCollisionTrigger2D is missing its Collider2D or Rigidbody2D component";

  // Settings (from the scene).
  int hitLayers = ALL_LAYERS;
  std::string MessageName = DEFAULT_MESSAGE;
  TriggerTarget triggerTarget = TriggerTarget::Both;
  float momentumTransferFraction = 0;

  // Measured on creation.
  float minimumExtent = 0;
  float sqrMinimumExtent = 0;
  Ref<Rigidbody2D> myRigidbody;
  Ref<Collider2D> myCollider;
  // The object's position at the end of the last physics step.
  Vec2 previousPosition;

  void Awake() override;
  void FixedUpdate() override;
  void RemapReferences(const CloneMap& map) override;

 private:
  void Push(Rigidbody2D& hitBody, Vec2 point) const;
};

}  // namespace bq

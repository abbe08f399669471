#pragma once
// Rigidbody2D: puts its object under physics. The Box2D body is created when the component
// awakes, at the object's world position and rotation, and destroyed with the component; it is
// switched off while the object is inactive. Colliders on the object and on descendants without
// a nearer body ride on it.
//
// Settings (type, mass, gravity scale, damping, ...) are kept in the component as well as in the
// body, so they can be set on templates and before the body exists, and clones copy them (a clone
// never shares the original's body).
//
// Angles are in degrees, angular velocity in degrees per second.
// Moving the object's transform from game code teleports the body at the next physics step.
#include <optional>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/physics/PhysicsTypes.h"

class b2Body;

namespace bq {

class PhysicsWorld;

class Rigidbody2D final : public ComponentOf<Rigidbody2D> {
 public:
  Rigidbody2D() = default;
  Rigidbody2D(const Rigidbody2D& other);
  ~Rigidbody2D() override;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  RigidbodyType2D bodyType() const { return settings_.bodyType; }
  void SetBodyType(RigidbodyType2D type);
  bool isKinematic() const { return settings_.bodyType == RigidbodyType2D::Kinematic; }
  // true: kinematic; false: dynamic.
  void SetKinematic(bool kinematic);

  // Total mass. With automatic mass off (the default) the shapes' mass data is scaled to this;
  // with it on the mass comes from the colliders' densities and areas.
  float mass() const;
  void SetMass(float mass);
  bool useAutoMass() const { return settings_.useAutoMass; }
  void SetUseAutoMass(bool automatic);

  float gravityScale() const { return settings_.gravityScale; }
  void SetGravityScale(float scale);
  float linearDamping() const { return settings_.linearDamping; }
  void SetLinearDamping(float damping);
  float angularDamping() const { return settings_.angularDamping; }
  void SetAngularDamping(float damping);
  bool freezeRotation() const { return settings_.freezeRotation; }
  void SetFreezeRotation(bool freeze);
  // Continuous collision against other dynamic bodies (Box2D's bullet flag).
  bool continuousCollision() const { return settings_.continuous; }
  void SetContinuousCollision(bool continuous);

  Vec2 velocity() const;
  void SetVelocity(Vec2 velocity);
  float angularVelocity() const;  // degrees per second
  void SetAngularVelocity(float degreesPerSecond);

  // The body's place; a transform moved by game code since the last step counts.
  Vec2 position() const;
  float rotation() const;  // degrees
  // Immediate teleports (the transform follows at once).
  void SetPosition(Vec2 position);
  void SetRotation(float degrees);
  // Moves the body to the target within the next physics step, through velocity, so it pushes
  // what it meets; after that step the body is there (unless something blocked a dynamic body)
  // and its velocity is the one of the move. The last call before a step wins. Without a
  // physics world the transform is set at once.
  void MovePosition(Vec2 position);
  void MoveRotation(float degrees);

  bool IsAwake() const;
  bool IsSleeping() const { return !IsAwake(); }
  // Puts the body to sleep (velocities become 0); touching awake bodies may wake it again.
  void Sleep();
  void WakeUp();

  void AddForce(Vec2 force, ForceMode2D mode = ForceMode2D::Force);
  void AddForceAtPosition(Vec2 force, Vec2 worldPoint, ForceMode2D mode = ForceMode2D::Force);
  void AddImpulseAtPoint(Vec2 impulse, Vec2 worldPoint) {
    AddForceAtPosition(impulse, worldPoint, ForceMode2D::Impulse);
  }
  void AddTorque(float torque, ForceMode2D mode = ForceMode2D::Force);

 private:
  friend class PhysicsWorld;
  friend class Collider2D;
  friend class ContactEvents;
  friend struct PhysicsInternals;

  struct Settings {
    RigidbodyType2D bodyType = RigidbodyType2D::Dynamic;
    float mass = 1;
    bool useAutoMass = false;
    float gravityScale = 1;
    float linearDamping = 0;
    float angularDamping = 0.05f;
    bool freezeRotation = false;
    bool continuous = false;
    Vec2 velocity;
    float angularVelocity = 0;  // degrees per second
    bool awake = true;
  };

  // Creates the body if it does not exist yet (a collider awake before this component asks for
  // it). Returns nullptr without a physics world.
  b2Body* EnsureBody();
  void ReleaseBody(bool rebuildColliders);
  // Re-applies the mass override after Box2D recomputed the mass data.
  void ApplyMassData();
  bool MovedByGameCode() const;
  // Teleports the body to its object's transform if game code moved it.
  void SyncFromTransform();
  void ApplyPendingMove(float stepSeconds, Vec2 gravity);
  void FinishPendingMove(float stepSeconds);
  void WriteBackToTransform();
  void RememberWrittenPose();

  Settings settings_;
  // Live state: never copied.
  PhysicsWorld* physics_ = nullptr;
  b2Body* body_ = nullptr;
  std::uint64_t syncedVersion_ = 0;
  std::optional<Vec2> pendingPosition_;
  std::optional<float> pendingRotation_;  // degrees
  Vec2 moveVelocity_;
  bool moving_ = false;
  bool rotating_ = false;
  float moveAngularVelocity_ = 0;  // radians per second
  Vec2 writtenPosition_;           // the body's pose when it and the transform last agreed
  float writtenAngle_ = 0;         // radians
};

}  // namespace bq

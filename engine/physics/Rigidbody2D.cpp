/*
 * Ties an object to a Box2D body and keeps the two poses in agreement. Settings are kept here and
 * mirrored into the body while there is one, so setters work before it is created. syncedVersion_
 * is the transform version last taken over or written, and the written pose is the body's at that
 * moment; together they tell which side has moved since. A step needs the order SyncFromTransform,
 * ApplyPendingMove, Box2D's step, FinishPendingMove, WriteBackToTransform, as each works on the
 * pose the one before it left.
 */
#include "engine/physics/Rigidbody2D.h"

#include <algorithm>
#include <cmath>

#include <box2d/box2d.h>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/internal/Box2DConvert.h"
#include "engine/physics/internal/PhysicsInternals.h"

namespace bq {
namespace {

// Smallest mass SetMass stores. Box2D itself would turn a mass of 0 or less into 1.
constexpr float MIN_MASS = 1e-4f;

b2BodyType ToB2Type(RigidbodyType2D type) {
  switch (type) {
    case RigidbodyType2D::Kinematic: return b2_kinematicBody;
    case RigidbodyType2D::Static: return b2_staticBody;
    case RigidbodyType2D::Dynamic: break;
  }
  return b2_dynamicBody;
}

}  // namespace

Rigidbody2D::Rigidbody2D(const Rigidbody2D& other) : ComponentOf<Rigidbody2D>(other), settings_(other.settings_) {
  // A clone starts at rest where the original stands now; it gets its own body when it awakes.
  if (other.body_) {
    // The copied settings hold the last velocities set by calls, not what gravity and collisions
    // have made of them since, so the live values replace them.
    settings_.velocity = other.velocity();
    settings_.angularVelocity = other.angularVelocity();
  }
}

// After OnDestroy body_ is already null and this does nothing. Otherwise the riding colliders lose
// their fixtures and get no new ones here.
Rigidbody2D::~Rigidbody2D() { ReleaseBody(false); }

void Rigidbody2D::Awake() { EnsureBody(); }

void Rigidbody2D::OnEnable() {
  if (!EnsureBody()) return;
  if (!body_->IsEnabled()) body_->SetEnabled(true);
  // The object may have been moved while it was inactive.
  SyncFromTransform();
}

void Rigidbody2D::OnDisable() {
  if (body_) body_->SetEnabled(false);
  // A target set before the object was disabled must not pull the body there once it is enabled
  // again.
  pendingPosition_.reset();
  pendingRotation_.reset();
}

void Rigidbody2D::OnDestroy() { ReleaseBody(true); }

b2Body* Rigidbody2D::EnsureBody() {
  if (body_) return body_;
  // A destroyed component gets no new body, even if a collider asks for one after ReleaseBody has
  // cleared body_.
  if (IsDestroyed()) return nullptr;
  physics_ = world().TryGet<PhysicsWorld>();
  if (!physics_) return nullptr;
  Transform& own = transform();
  Vec3 position = own.position();
  b2BodyDef def;
  def.type = ToB2Type(settings_.bodyType);
  def.position.Set(position.x, position.y);
  def.angle = own.rotation() * DEG_TO_RAD;
  def.linearVelocity = ToB2(settings_.velocity);
  def.angularVelocity = settings_.angularVelocity * DEG_TO_RAD;
  def.linearDamping = settings_.linearDamping;
  def.angularDamping = settings_.angularDamping;
  def.fixedRotation = settings_.freezeRotation;
  def.bullet = settings_.continuous;
  def.gravityScale = settings_.gravityScale;
  def.awake = settings_.awake;
  def.allowSleep = true;
  def.enabled = gameObject().activeInHierarchy();
  // Leads from a b2Body back to this component, so the body must not outlive it.
  def.userData.pointer = reinterpret_cast<uintptr_t>(this);
  body_ = PhysicsInternals::Box2D(*physics_).CreateBody(&def);
  // Without this the first sync would take the pose the body was just created with for a move by
  // game code.
  syncedVersion_ = own.Version();
  RememberWrittenPose();
  physics_->AddBody(*this);
  // Colliders that sat on a static body (or an ancestor's) until now ride on this one.
  physics_->AttachCollidersTo(*this);
  // Comes last because adding fixtures makes Box2D recompute the mass from the shapes, which would
  // undo the mass setting.
  ApplyMassData();
  return body_;
}

void Rigidbody2D::ReleaseBody(bool rebuildColliders) {
  if (!body_ || !physics_) return;
  // Collected first, because the list is needed again after the body is gone.
  std::vector<Collider2D*> riders = physics_->CollidersOn(*this);
  // Fixtures go before the body: Box2D frees them with it.
  for (Collider2D* collider : riders) collider->DestroyFixtures();
  PhysicsInternals::Box2D(*physics_).DestroyBody(body_);
  // Must be cleared before the colliders are rebuilt, or they could attach to the freed body.
  body_ = nullptr;
  physics_->RemoveBody(*this);
  if (!rebuildColliders) return;
  // Colliders that stay find the next body up the hierarchy, or become static.
  for (Collider2D* collider : riders) {
    if (!collider->IsDestroyed() && collider->isActiveAndEnabled()) collider->CreateFixtures();
  }
}

void Rigidbody2D::ApplyMassData() {
  if (!body_ || body_->GetType() != b2_dynamicBody) return;
  // Starts again from the shapes' densities, so a second call does not scale an inertia that was
  // scaled before.
  body_->ResetMassData();
  if (settings_.useAutoMass) return;
  // Scale what the shapes give (mass 1 and no inertia without shapes), so the inertia keeps the
  // shape's proportions.
  b2MassData data;
  // Shapes that give mass 4 and inertia 2, with a mass setting of 10, make the scale 2.5 and end
  // as mass 10 and inertia 5.
  body_->GetMassData(&data);
  float scale = data.mass > 0 ? settings_.mass / data.mass : 0.0f;
  data.mass = settings_.mass;
  data.I *= scale;
  body_->SetMassData(&data);
}

void Rigidbody2D::SetBodyType(RigidbodyType2D type) {
  if (settings_.bodyType == type) return;
  settings_.bodyType = type;
  if (!body_) return;
  body_->SetType(ToB2Type(type));
  // SetType recomputes the mass from the shapes, so the mass setting has to be put back.
  ApplyMassData();
}

void Rigidbody2D::SetKinematic(bool kinematic) {
  SetBodyType(kinematic ? RigidbodyType2D::Kinematic : RigidbodyType2D::Dynamic);
}

float Rigidbody2D::mass() const {
  // Automatic mass can be read just from a live dynamic body; otherwise the stored setting is the
  // answer.
  if (settings_.useAutoMass && body_ && body_->GetType() == b2_dynamicBody) return body_->GetMass();
  return settings_.mass;
}

void Rigidbody2D::SetMass(float mass) {
  // The negated comparison also catches NaN. NaN, 0 and negative masses are raised with an error
  // line, a tiny positive one such as 0.00001 silently.
  if (!(mass >= MIN_MASS)) {
    if (!(mass > 0) || !std::isfinite(mass))
      Log::ErrorF("physics: mass {} on '{}' raised to {}", mass, gameObject().name(), MIN_MASS);
    mass = MIN_MASS;
  }
  settings_.mass = mass;
  ApplyMassData();
}

void Rigidbody2D::SetUseAutoMass(bool automatic) {
  settings_.useAutoMass = automatic;
  ApplyMassData();
}

void Rigidbody2D::SetGravityScale(float scale) {
  settings_.gravityScale = scale;
  if (body_) body_->SetGravityScale(scale);
}

void Rigidbody2D::SetLinearDamping(float damping) {
  // Negative values become 0, and so does NaN, because the comparison inside std::max fails for
  // it.
  settings_.linearDamping = std::max(0.0f, damping);
  if (body_) body_->SetLinearDamping(settings_.linearDamping);
}

void Rigidbody2D::SetAngularDamping(float damping) {
  settings_.angularDamping = std::max(0.0f, damping);
  if (body_) body_->SetAngularDamping(settings_.angularDamping);
}

void Rigidbody2D::SetFreezeRotation(bool freeze) {
  settings_.freezeRotation = freeze;
  if (!body_) return;
  body_->SetFixedRotation(freeze);  // recomputes the mass data
  ApplyMassData();
}

void Rigidbody2D::SetContinuousCollision(bool continuous) {
  settings_.continuous = continuous;
  if (body_) body_->SetBullet(continuous);
}

Vec2 Rigidbody2D::velocity() const { return body_ ? FromB2(body_->GetLinearVelocity()) : settings_.velocity; }

void Rigidbody2D::SetVelocity(Vec2 velocity) {
  // Box2D ignores velocities on a static body; returning first keeps the setting from recording
  // one the body did not take.
  if (body_ && body_->GetType() == b2_staticBody) return;
  settings_.velocity = velocity;
  if (body_) body_->SetLinearVelocity(ToB2(velocity));
}

float Rigidbody2D::angularVelocity() const {
  return body_ ? body_->GetAngularVelocity() * RAD_TO_DEG : settings_.angularVelocity;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
  if (body_ && body_->GetType() == b2_staticBody) return;
  settings_.angularVelocity = degreesPerSecond;
  if (body_) body_->SetAngularVelocity(degreesPerSecond * DEG_TO_RAD);
}

// This class stores the new version after its own transform writes, so a difference means that
// something else changed the transform.
bool Rigidbody2D::MovedByGameCode() const { return body_ && transform().Version() != syncedVersion_; }

Vec2 Rigidbody2D::position() const {
  // After such a change the body's pose is out of date until the next sync, so the transform
  // answers.
  if (!body_ || MovedByGameCode()) return transform().position().xy();
  return FromB2(body_->GetPosition());
}

float Rigidbody2D::rotation() const {
  if (!body_ || MovedByGameCode()) return transform().rotation();
  return body_->GetAngle() * RAD_TO_DEG;
}

void Rigidbody2D::SyncFromTransform() {
  if (!body_) return;
  Transform& own = transform();
  std::uint64_t version = own.Version();
  if (version == syncedVersion_) return;
  syncedVersion_ = version;
  Vec3 position = own.position();
  float angle = AngleFromDegrees(own.rotation(), body_->GetAngle());
  b2Vec2 current = body_->GetPosition();
  // The version can change while x, y and angle stay the same; the body is then neither teleported
  // nor woken.
  if (current.x != position.x || current.y != position.y || body_->GetAngle() != angle) {
    body_->SetTransform(b2Vec2(position.x, position.y), angle);
    if (body_->GetType() != b2_staticBody) body_->SetAwake(true);
  }
  RememberWrittenPose();
}

void Rigidbody2D::RememberWrittenPose() {
  writtenPosition_ = FromB2(body_->GetPosition());
  writtenAngle_ = body_->GetAngle();
}

void Rigidbody2D::SetPosition(Vec2 position) {
  Transform& own = transform();
  if (body_) {
    // Takes over an earlier transform change first. The version stored below marks that change as
    // seen, so a rotation set by game code would otherwise not reach the body.
    SyncFromTransform();
    body_->SetTransform(ToB2(position), body_->GetAngle());
    if (body_->GetType() != b2_staticBody) body_->SetAwake(true);
  }
  own.SetPosition({position.x, position.y, own.position().z});
  // Read after the write, so the next sync does not treat this teleport as a move by game code.
  syncedVersion_ = own.Version();
  if (body_) RememberWrittenPose();
}

void Rigidbody2D::SetRotation(float degrees) {
  Transform& own = transform();
  if (body_) {
    SyncFromTransform();
    body_->SetTransform(body_->GetPosition(), degrees * DEG_TO_RAD);
  }
  own.SetRotation(degrees);
  syncedVersion_ = own.Version();
  if (body_) RememberWrittenPose();
}

void Rigidbody2D::MovePosition(Vec2 position) {
  if (!body_) {
    Transform& own = transform();
    own.SetPosition({position.x, position.y, own.position().z});
    return;
  }
  // Just recorded: the velocity depends on the step length, which is known in ApplyPendingMove.
  pendingPosition_ = position;
}

void Rigidbody2D::MoveRotation(float degrees) {
  if (!body_) {
    transform().SetRotation(degrees);
    return;
  }
  pendingRotation_ = degrees;
}

void Rigidbody2D::ApplyPendingMove(float stepSeconds, Vec2 gravity) {
  moving_ = false;
  rotating_ = false;
  if (!pendingPosition_ && !pendingRotation_) return;
  // The step does not move a disabled or static body, so the request is dropped instead of waiting
  // for a later step.
  if (!body_ || !body_->IsEnabled() || body_->GetType() == b2_staticBody) {
    pendingPosition_.reset();
    pendingRotation_.reset();
    return;
  }
  bool dynamic = body_->GetType() == b2_dynamicBody;
  float angle = body_->GetAngle();
  // Box2D integrates v += h * g * gravityScale, then damps v /= (1 + h * damping), then moves by
  // h * v: start from the velocity that comes out of that as the move's velocity.
  float angularDampingFactor = dynamic ? 1.0f + stepSeconds * body_->GetAngularDamping() : 1.0f;
  // The angle expected at the end of the step if no rotation is requested. The position part below
  // needs it to place the centre of mass.
  float angleAfter = angle + stepSeconds * body_->GetAngularVelocity() / angularDampingFactor;
  if (pendingRotation_ && !body_->IsFixedRotation()) {
    rotating_ = true;
    float target = *pendingRotation_ * DEG_TO_RAD;
    moveAngularVelocity_ = (target - angle) / stepSeconds;
    // Multiplied by the factor that damping will divide by, so the velocity during the step is the
    // one wanted.
    body_->SetAngularVelocity(moveAngularVelocity_ * angularDampingFactor);
    angleAfter = target;
  }
  if (pendingPosition_) {
    moving_ = true;
    // Box2D moves the centre of mass; aim it where it will be when the origin is on the target.
    b2Rot turnAfter(angleAfter);
    // With the centre of mass at local (1, 0), a target of (5, 0) and an end angle of 90 degrees,
    // the centre is sent to (5, 1). Aiming it at the target itself would leave the origin one unit
    // off.
    b2Vec2 centreTarget = ToB2(*pendingPosition_) + b2Mul(turnAfter, body_->GetLocalCenter());
    b2Vec2 velocity = (1.0f / stepSeconds) * (centreTarget - body_->GetWorldCenter());
    moveVelocity_ = FromB2(velocity);
    // Inverts Box2D's integration. For a 0.02 s step, a move of 0.1 along x, damping 0.5 and
    // gravity -9.81, the wanted velocity (5, 0) becomes (5.05, 0.1962). Gravity takes off 0.1962,
    // damping divides by 1.01, and (5, 0) is left.
    if (dynamic) {
      velocity = (1.0f + stepSeconds * body_->GetLinearDamping()) * velocity -
                 (stepSeconds * body_->GetGravityScale()) * ToB2(gravity);
    }
    body_->SetLinearVelocity(velocity);
  }
  // A sleeping body is not integrated, and setting a zero velocity does not wake it.
  body_->SetAwake(true);
}

void Rigidbody2D::FinishPendingMove(float /*stepSeconds*/) {
  if ((moving_ || rotating_) && body_) {
    b2Vec2 position = body_->GetPosition();
    float angle = body_->GetAngle();
    bool kinematic = body_->GetType() == b2_kinematicBody;
    if (moving_) {
      b2Vec2 target = ToB2(*pendingPosition_);
      // A kinematic body goes exactly there (nothing stops it, only float rounding and Box2D's
      // per-step limit differ); a dynamic one only if nothing blocked it.
      if (kinematic || (target - position).Length() <= 1e-3f) position = target;
      // Box2D may have cut the velocity down to its per-step limit; this restores the speed the
      // move asked for.
      if (kinematic) body_->SetLinearVelocity(ToB2(moveVelocity_));
    }
    if (rotating_) {
      float target = *pendingRotation_ * DEG_TO_RAD;
      if (kinematic || std::abs(target - angle) <= 1e-3f) angle = target;
      if (kinematic) body_->SetAngularVelocity(moveAngularVelocity_);
    }
    // SetTransform also updates the body's fixtures in the broad phase, so it is skipped when the
    // pose is already right.
    if (position != body_->GetPosition() || angle != body_->GetAngle()) body_->SetTransform(position, angle);
  }
  moving_ = false;
  rotating_ = false;
  pendingPosition_.reset();
  pendingRotation_.reset();
}

void Rigidbody2D::WriteBackToTransform() {
  if (!body_ || !body_->IsEnabled() || body_->GetType() == b2_staticBody) return;
  Transform& own = transform();
  b2Vec2 position = body_->GetPosition();
  float angle = body_->GetAngle();
  // Bodies that did not move (asleep, or resting kinematic ones) keep their transforms and versions.
  if (writtenPosition_ == FromB2(position) && writtenAngle_ == angle && own.Version() == syncedVersion_) return;
  Vec3 current = own.position();
  float degrees = angle * RAD_TO_DEG;
  // Position and rotation are written separately and just where they differ, and z is kept, since
  // the body knows nothing of it.
  if (current.x != position.x || current.y != position.y) own.SetPosition({position.x, position.y, current.z});
  if (own.rotation() != degrees) own.SetRotation(degrees);
  RememberWrittenPose();
  // Has to follow both writes; an earlier version would make the next sync read this write-back as
  // a move by game code.
  syncedVersion_ = own.Version();
}

bool Rigidbody2D::IsAwake() const {
  if (!body_) return settings_.awake;
  // A disabled body counts as asleep, whatever its own flag says.
  return body_->IsEnabled() && body_->IsAwake();
}

void Rigidbody2D::Sleep() {
  settings_.awake = false;
  if (body_) body_->SetAwake(false);
}

void Rigidbody2D::WakeUp() {
  settings_.awake = true;
  if (body_) body_->SetAwake(true);
}

void Rigidbody2D::AddForce(Vec2 force, ForceMode2D mode) {
  // Without a body the force is dropped, not stored for later.
  if (!body_) return;
  // An impulse changes the velocity at once, a force acts over the next step. On a mass of 2 with
  // a 0.02 s step, an impulse of 10 adds 5 to the speed and a force of 10 adds 0.1.
  if (mode == ForceMode2D::Impulse) {
    body_->ApplyLinearImpulseToCenter(ToB2(force), true);
  } else {
    body_->ApplyForceToCenter(ToB2(force), true);
  }
}

// Unlike AddForce, a push whose line misses the centre of mass also turns the body.
void Rigidbody2D::AddForceAtPosition(Vec2 force, Vec2 worldPoint, ForceMode2D mode) {
  if (!body_) return;
  if (mode == ForceMode2D::Impulse) {
    body_->ApplyLinearImpulse(ToB2(force), ToB2(worldPoint), true);
  } else {
    body_->ApplyForce(ToB2(force), ToB2(worldPoint), true);
  }
}

// Has no effect while rotation is frozen, because Box2D then gives the body an inverse inertia of
// 0.
void Rigidbody2D::AddTorque(float torque, ForceMode2D mode) {
  if (!body_) return;
  if (mode == ForceMode2D::Impulse) {
    body_->ApplyAngularImpulse(torque, true);
  } else {
    body_->ApplyTorque(torque, true);
  }
}

}  // namespace bq

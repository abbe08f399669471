#pragma once
// The 2D physics system: one Box2D 2.4 world for the scene, stepped by the world's frame loop.
//
// PhysicsStep(dt), once per fixed step after every component's FixedUpdate:
//   1. bodies whose object game code moved (Transform::Version changed) are teleported there;
//      static colliders follow their objects; colliders whose scale or place on their body
//      changed are rebuilt;
//   2. pending MovePosition/MoveRotation set the velocities that land the body on its target in
//      this step (gravity and damping compensated for dynamic bodies);
//   3. b2World::Step(dt, 8, 3);
//   4. moved bodies are written back to their objects' world transforms;
//   5. contact-begin and trigger enter/exit events buffered during the step are delivered to every
//      component of both objects (disabled ones too, destroyed ones not). Box2D's callbacks only
//      record; game code runs here, when the world is unlocked, so handlers may destroy objects,
//      change body types or add colliders.
//
// Layers: 32 layers with a collision matrix (all pairs collide by default). Queries take a layer
// mask (bit per layer) and see triggers too; a ray or circle that starts inside a collider hits it
// at distance 0.
//
// Costs: OverlapBox is the computer opponent's hot path (up to ~185,000 calls in one frame): one
// tree query and GJK tests, stopping at the first hit, no allocation.
//
// Main thread only.
#include <memory>
#include <vector>

#include "engine/EngineSystem.h"
#include "engine/Math.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/ShapeQueries.h"

class b2World;
class b2Body;
class b2Shape;
struct b2AABB;
struct b2Transform;

namespace bq {

class World;
class Collider2D;
class Rigidbody2D;
class ContactEvents;

class PhysicsWorld final : public EngineSystem {
 public:
  explicit PhysicsWorld(World& world);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // EngineSystem hooks.
  void PhysicsStep(float stepSeconds) override;
  void OnLayerChanged(GameObject& object) override;

  Vec2 gravity() const;
  void SetGravity(Vec2 gravity);

  // Layer collision matrix, symmetric. Layers outside 0..31 are ignored (an [error] line).
  void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  bool GetIgnoreLayerCollision(int layerA, int layerB) const;

  // Ray casts. `direction` need not be unit length (a zero direction hits nothing); `distance`
  // may be infinite. RaycastAll lists each collider once, nearest first.
  RaycastHit2D Raycast(Vec2 origin, Vec2 direction, float distance = INFINITY, int layerMask = ALL_LAYERS) const;
  std::vector<RaycastHit2D> RaycastAll(Vec2 origin, Vec2 direction, float distance = INFINITY,
                                       int layerMask = ALL_LAYERS) const;

  // Circle casts: a circle moved from `origin` along `direction` for `distance`. Distance 0 finds
  // what overlaps the circle at the origin. First hit = nearest.
  RaycastHit2D CircleCast(Vec2 origin, float radius, Vec2 direction, float distance = INFINITY,
                          int layerMask = ALL_LAYERS) const;
  std::vector<RaycastHit2D> CircleCastAll(Vec2 origin, float radius, Vec2 direction, float distance = INFINITY,
                                          int layerMask = ALL_LAYERS) const;

  // Overlap queries. The single forms return the first collider found (no particular order),
  // nullptr for none; the All forms list each collider once.
  Collider2D* OverlapBox(Vec2 center, Vec2 size, float angleDegrees, int layerMask = ALL_LAYERS) const;
  std::vector<Collider2D*> OverlapBoxAll(Vec2 center, Vec2 size, float angleDegrees, int layerMask = ALL_LAYERS) const;
  Collider2D* OverlapCircle(Vec2 center, float radius, int layerMask = ALL_LAYERS) const;
  std::vector<Collider2D*> OverlapCircleAll(Vec2 center, float radius, int layerMask = ALL_LAYERS) const;
  Collider2D* OverlapPoint(Vec2 point, int layerMask = ALL_LAYERS) const;
  std::vector<Collider2D*> OverlapPointAll(Vec2 point, int layerMask = ALL_LAYERS) const;

  // Appends every shape on `layerMask` whose broad-phase box meets `area`, filtered as
  // OverlapBox filters them (see ShapeQueries.h). No allocation beyond `out`'s growth.
  void CollectShapes(const Aabb& area, int layerMask, std::vector<NearShape>& out) const;

  World& world() const { return *world_; }
  float lastStepSeconds() const { return lastStep_; }

 private:
  friend class Rigidbody2D;
  friend class Collider2D;
  friend struct PhysicsInternals;

  static NearShape MakeNearShape(const b2Shape& shape, int childIndex, const b2Transform& transform,
                                 const b2AABB& broadAabb);

  void AddBody(Rigidbody2D& body);
  void RemoveBody(Rigidbody2D& body);
  void AddCollider(Collider2D& collider);
  void RemoveCollider(Collider2D& collider);
  // A rigid body appeared: colliders of its object and descendants move onto it.
  void AttachCollidersTo(Rigidbody2D& body);
  // The colliders riding on the body.
  std::vector<Collider2D*> CollidersOn(const Rigidbody2D& body) const;
  void RefilterLayers(int layerA, int layerB);

  World* world_;
  std::unique_ptr<ContactEvents> events_;
  std::unique_ptr<b2World> box2d_;
  std::vector<Rigidbody2D*> bodies_;
  std::vector<Collider2D*> colliders_;
  float lastStep_ = 0.02f;
};

}  // namespace bq

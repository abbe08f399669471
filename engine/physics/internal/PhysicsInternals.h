#pragma once
// The Box2D objects behind the physics components, for the physics module and its tests.
#include "engine/physics/internal/InternalOnly.h"

#include <vector>

#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"

class b2Body;
class b2Fixture;
class b2World;

namespace bq {

struct PhysicsInternals {
  static b2World& Box2D(const PhysicsWorld& physics) { return *physics.box2d_; }
  // nullptr before Awake, without a physics world, or after destruction.
  static b2Body* Body(const Rigidbody2D& body) { return body.body_; }
  // Empty while the collider is disabled or without a physics world.
  static const std::vector<b2Fixture*>& Fixtures(const Collider2D& collider) { return collider.fixtures_; }
};

}  // namespace bq

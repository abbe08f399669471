#pragma once
// Value types of the physics module: body types, force modes, contact reports and query hits.
// Units are world units, seconds and degrees (the engine's units); Box2D's radians stay inside.
#include <cstdint>
#include <vector>

#include "engine/Math.h"

namespace bq {

class Collider2D;
class Rigidbody2D;
class GameObject;

// Every layer (bit n = layer n). Queries take an int mask as the game's code writes them (64 = layer 6).
constexpr int ALL_LAYERS = -1;
constexpr int LAYER_COUNT = 32;

enum class RigidbodyType2D { Dynamic, Kinematic, Static };

// Force: applied over the coming step (units: mass * world units / s^2).
// Impulse: an instant change of momentum (mass * world units / s).
enum class ForceMode2D { Force, Impulse };

struct ContactPoint2D {
  Vec2 point;   // world position of the contact
  Vec2 normal;  // unit normal, pointing from the other collider towards the receiving one
};

// What OnCollisionEnter2D receives: the contact seen from the receiving collider's side.
struct Collision2D {
  Collider2D* collider = nullptr;        // the other collider
  Collider2D* otherCollider = nullptr;   // the receiving object's own collider
  Rigidbody2D* rigidbody = nullptr;      // the other collider's body (nullptr for a static collider)
  GameObject* gameObject = nullptr;      // the other collider's object
  std::vector<ContactPoint2D> contacts;  // one or two points
  Vec2 relativeVelocity;                 // the other body's velocity minus the own body's, at first touch
};

// One hit of a ray or circle cast. Pointers are valid until the end of the current frame's
// destruction pass (hold a Ref<Collider2D> to keep one longer).
struct RaycastHit2D {
  Collider2D* collider = nullptr;
  Rigidbody2D* rigidbody = nullptr;  // the collider's body, nullptr for a static collider
  Vec2 point;                        // world point of the hit (the cast's origin when it starts inside)
  Vec2 normal;                       // surface normal at the hit (minus the direction when it starts inside)
  Vec2 centroid;                     // circle casts: the circle's centre at the hit; rays: the point
  float distance = 0;                // from the origin along the direction, world units
  float fraction = 0;                // distance / cast length
  explicit operator bool() const { return collider != nullptr; }
};

}  // namespace bq

#pragma once
// Collider2D: the base of the 2D shapes (BoxCollider2D, CircleCollider2D, PolygonCollider2D).
//
// A collider rides on the Rigidbody2D of its object or of the nearest ancestor that has one;
// without one it sits on a static body of its own at the object's transform, which follows the
// object when game code moves it. Shapes are given in the object's local units and scaled by
// the object's lossyScale (x, y); a circle takes the larger of the two.
//
// Fixtures exist while the collider is enabled on an active object. Setters that change the
// shape rebuild it in place (touching pairs stay touching: no exit/enter reports).
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/physics/PhysicsTypes.h"

class b2Body;
class b2Contact;
class b2Fixture;
class b2Shape;

namespace bq {

class PhysicsWorld;
class Rigidbody2D;

// One convex piece of a collider, in the collider object's local units (offset applied, scale
// not yet).
struct LocalShape {
  bool isCircle = false;
  Vec2 center;               // circle
  float radius = 0;          // circle radius, or the rounding of a polygon's corners
  std::vector<Vec2> points;  // polygon: convex, 3..8 points
};

class Collider2D : public Component {
 public:
  Collider2D();
  Collider2D(const Collider2D& other);
  ~Collider2D() override;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  bool isTrigger() const { return settings_.isTrigger; }
  void SetTrigger(bool trigger);
  Vec2 offset() const { return settings_.offset; }
  void SetOffset(Vec2 offset);
  float friction() const { return settings_.friction; }
  void SetFriction(float friction);
  float bounciness() const { return settings_.bounciness; }
  void SetBounciness(float bounciness);
  float density() const { return settings_.density; }
  void SetDensity(float density);

  // World-space bounds of the shape as the object's transform places it now (centre and
  // half-extents, z 0). Works on templates and without a physics world too.
  Bounds bounds() const;
  // The body this collider rides on: its own, or the nearest ancestor's; nullptr when static.
  Rigidbody2D* attachedRigidbody() const;
  // Whether the world point lies inside the shape (false while the collider has no fixtures).
  bool OverlapPoint(Vec2 point) const;

  int cachedLayer() const { return layer_; }

 protected:
  // The shape in local units. Called when fixtures are built and for bounds().
  virtual void CollectShapes(std::vector<LocalShape>& out) const = 0;
  virtual std::string_view TypeName() const = 0;
  // Derived setters call this after changing the shape.
  void ShapeChanged();

 private:
  friend class PhysicsWorld;
  friend class Rigidbody2D;
  friend class ContactEvents;
  friend struct PhysicsInternals;

  struct Settings {
    bool isTrigger = false;
    Vec2 offset;
    float friction = 0.4f;
    float bounciness = 0;
    float density = 1;
  };
  // Where the shapes sit on the body: the collider object's pose relative to the body, and its scale.
  struct Placement {
    Vec2 position;
    float rotation = 0;  // degrees
    Vec2 scale{1, 1};
    bool operator==(const Placement&) const = default;
    bool Near(const Placement& other) const;
  };

  Rigidbody2D* FindRigidbodyInHierarchy() const;
  void CreateFixtures();
  void DestroyFixtures();
  // Rebuilds the shapes on the current body, in place when the fixture count and kinds match.
  void RebuildShapes();
  Placement CurrentPlacement() const;
  // Box2D shapes for the placement; invalid pieces are dropped with an [error] line.
  void BuildB2Shapes(const Placement& placement, std::vector<std::unique_ptr<b2Shape>>& out) const;
  // One fixture per shape on the current body, with this collider's material settings.
  void CreateFixtures(const std::vector<std::unique_ptr<b2Shape>>& shapes);
  void AfterFixturesChanged();
  // Static colliders and colliders on children follow their transforms (called every step).
  void SyncFromTransform();
  void UpdateFilter();
  void Refilter();
  bool IsStaticLike() const;
  bool ColliderOfContact(b2Contact* contact) const;

  Settings settings_;
  std::uint64_t serial_;
  // Live state: never copied.
  PhysicsWorld* physics_ = nullptr;
  b2Body* body_ = nullptr;
  bool ownsBody_ = false;
  Rigidbody2D* attached_ = nullptr;
  std::vector<b2Fixture*> fixtures_;
  Placement placement_;
  std::uint64_t syncedVersion_ = 0;
  int layer_ = 0;
};

}  // namespace bq

/*
 * Turns a collider's local shapes into Box2D fixtures and keeps them matched to the object's
 * transform. Awake has to find the physics world first; CreateFixtures then picks a Rigidbody2D's
 * body or makes one, works out the placement on it and builds the fixtures, in that order because
 * the placement depends on attached_. A non-null body_ marks the collider as live, and without it
 * setters only store their values. Later changes go through RebuildShapes, which keeps the
 * fixtures where it can, or through a full destroy and create.
 */
#include "engine/physics/Collider2D.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <box2d/box2d.h>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/physics/internal/Box2DConvert.h"
#include "engine/physics/internal/PhysicsInternals.h"

namespace bq {
namespace {

// Counts up from 1, and copies draw a new number too. ContactEvents keys its pairs on these rather
// than on addresses, which can be reused.
std::uint64_t NextSerial() {
  static std::uint64_t serial = 0;
  return ++serial;
}

// A Box2D circle cannot be stretched, so one factor has to serve both axes: a scale of (2, -3)
// gives 3, and a mirrored object keeps a positive radius.
float LargerScale(Vec2 scale) { return std::max(std::abs(scale.x), std::abs(scale.y)); }

// Box2D welds polygon corners closer than this and asserts when fewer than three remain.
constexpr float WELD_DISTANCE = 0.5f * b2_linearSlop;

// Whether Box2D's polygon set-up will accept these corners: at least three after welding, and
// an area it can take a centroid of.
bool AcceptablePolygon(const std::vector<b2Vec2>& points) {
  if (points.size() < 3 || points.size() > static_cast<std::size_t>(b2_maxPolygonVertices)) return false;
  std::vector<b2Vec2> unique;
  for (const b2Vec2& point : points) {
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return false;
    bool welded = std::any_of(unique.begin(), unique.end(), [&](const b2Vec2& kept) {
      // Compared with the kept corners only, the way Box2D's own welding goes; both sides are
      // squared to spare a square root.
      return b2DistanceSquared(kept, point) < WELD_DISTANCE * WELD_DISTANCE;
    });
    if (!welded) unique.push_back(point);
  }
  if (unique.size() < 3) return false;
  // Twice the area of the hull is at least the largest triangle; a flat set has none.
  float largest = 0;
  for (std::size_t i = 0; i < unique.size(); ++i) {
    for (std::size_t j = i + 1; j < unique.size(); ++j) {
      for (std::size_t k = j + 1; k < unique.size(); ++k) {
        largest = std::max(largest, std::abs(b2Cross(unique[j] - unique[i], unique[k] - unique[i])));
      }
    }
  }
  // Corners (0, 0), (0.01, 0) and (0, 0.01) give 1e-4 and pass, while corners on one line give
  // about 0 and fail.
  return largest > 1e-6f;
}

}  // namespace

// The tolerance absorbs rounding from working out a child's pose afresh, so riding on a moving
// body does not cause a rebuild each time. Angles are compared as plain numbers: 0 and 360 count
// as different and cost a rebuild.
bool Collider2D::Placement::Near(const Placement& other) const {
  constexpr float TOLERANCE = 1e-5f;
  return std::abs(position.x - other.position.x) <= TOLERANCE && std::abs(position.y - other.position.y) <= TOLERANCE &&
         std::abs(rotation - other.rotation) <= 1e-3f && std::abs(scale.x - other.scale.x) <= TOLERANCE &&
         std::abs(scale.y - other.scale.y) <= TOLERANCE;
}

Collider2D::Collider2D() : serial_(NextSerial()) {}

// Settings only: the clone builds its own fixtures when it awakes.
Collider2D::Collider2D(const Collider2D& other) : Component(other), settings_(other.settings_), serial_(NextSerial()) {}

// Does nothing if OnDisable or OnDestroy has already released the fixtures, because body_ is null
// by then.
Collider2D::~Collider2D() { DestroyFixtures(); }

void Collider2D::Awake() { physics_ = world().TryGet<PhysicsWorld>(); }
void Collider2D::OnEnable() { CreateFixtures(); }
void Collider2D::OnDisable() { DestroyFixtures(); }
void Collider2D::OnDestroy() { DestroyFixtures(); }

// The search starts at the collider's own object, so a body there wins over one on an ancestor.
Rigidbody2D* Collider2D::FindRigidbodyInHierarchy() const {
  for (const Transform* node = &transform(); node; node = node->parent()) {
    if (Rigidbody2D* body = node->gameObject().GetComponent<Rigidbody2D>()) return body;
  }
  return nullptr;
}

// A live collider answers with the body it was built on, even if the hierarchy has changed since;
// otherwise the hierarchy is searched.
Rigidbody2D* Collider2D::attachedRigidbody() const { return body_ ? attached_ : FindRigidbodyInHierarchy(); }

// A trigger without a Rigidbody2D counts as static here although its own Box2D body is dynamic.
bool Collider2D::IsStaticLike() const { return !attached_ || attached_->settings_.bodyType == RigidbodyType2D::Static; }

Collider2D::Placement Collider2D::CurrentPlacement() const {
  const Transform& own = transform();
  Vec3 scale = own.lossyScale();
  Placement placement;
  placement.scale = {scale.x, scale.y};
  // The body already carries this object's position and rotation, so only the scale, which Box2D
  // bodies do not have, is left to apply.
  if (!attached_ || &attached_->gameObject() == &gameObject()) return placement;
  // On an ancestor's body: where this object sits in the body's frame.
  const Transform& bodyTransform = attached_->transform();
  float bodyRotation = bodyTransform.rotation();
  // With the body at (10, 0) turned 90 degrees and this object at (10, 2), the difference (0, 2)
  // turned back by 90 gives (2, 0) in the body's frame.
  placement.position = Rotate(own.position().xy() - bodyTransform.position().xy(), -bodyRotation);
  placement.rotation = own.rotation() - bodyRotation;
  return placement;
}

void Collider2D::BuildB2Shapes(const Placement& placement, std::vector<std::unique_ptr<b2Shape>>& out) const {
  std::vector<LocalShape> shapes;
  CollectShapes(shapes);
  // Scale, then rotate, then shift, as the transform does; any other order would skew or misplace
  // a child with uneven scale.
  auto place = [&placement](Vec2 point) {
    return ToB2(Rotate({point.x * placement.scale.x, point.y * placement.scale.y}, placement.rotation) +
                placement.position);
  };
  float radiusScale = LargerScale(placement.scale);
  for (const LocalShape& shape : shapes) {
    if (shape.isCircle) {
      float radius = shape.radius * radiusScale;
      // NaN fails the comparison and infinity fails isfinite, so both are dropped like a tiny
      // circle, and the remaining pieces are still built.
      if (!(radius > WELD_DISTANCE) || !std::isfinite(radius)) {
        Log::ErrorF("physics: {} on '{}' is too small to collide (radius {})", TypeName(), gameObject().name(), radius);
        continue;
      }
      auto circle = std::make_unique<b2CircleShape>();
      circle->m_p = place(shape.center);
      circle->m_radius = radius;
      out.push_back(std::move(circle));
      continue;
    }
    std::vector<b2Vec2> points;
    points.reserve(shape.points.size());
    for (Vec2 point : shape.points) points.push_back(place(point));
    if (!AcceptablePolygon(points)) {
      Log::ErrorF("physics: {} on '{}' has a piece too small or flat to collide", TypeName(), gameObject().name());
      continue;
    }
    auto polygon = std::make_unique<b2PolygonShape>();
    // Set computes the convex hull itself, so a mirroring scale such as (-1, 1), which reverses
    // the winding, needs no special handling.
    polygon->Set(points.data(), static_cast<int32>(points.size()));
    // b2_polygonRadius is the thin skin Box2D keeps around polygons; the rounding comes on top of
    // it.
    polygon->m_radius = b2_polygonRadius + std::max(0.0f, shape.radius * radiusScale);
    out.push_back(std::move(polygon));
  }
}

void Collider2D::CreateFixtures() {
  // A set body_ means the fixtures already exist, so a second call cannot double them.
  if (!physics_ || body_ || IsDestroyed()) return;
  GameObject& object = gameObject();
  // Cached before any fixture exists, since ContactEvents::ShouldCollide reads layer_ and not the
  // object's layer.
  layer_ = object.layer();
  Rigidbody2D* rigidbody = FindRigidbodyInHierarchy();
  b2Body* body = rigidbody ? rigidbody->EnsureBody() : nullptr;
  if (body) {
    attached_ = rigidbody;
    ownsBody_ = false;
    body_ = body;
  } else {
    // A collider without a body: a static body of its own at the object. A trigger's is a
    // weightless dynamic one, because Box2D only pairs fixtures when one body is dynamic and
    // kinematic bodies must still enter static triggers.
    const Transform& own = transform();
    b2BodyDef def;
    def.type = settings_.isTrigger ? b2_dynamicBody : b2_staticBody;
    def.position = ToB2(own.position().xy());
    def.angle = own.rotation() * DEG_TO_RAD;
    def.gravityScale = 0;
    def.fixedRotation = true;
    def.enabled = object.activeInHierarchy();
    attached_ = nullptr;
    ownsBody_ = true;
    body_ = PhysicsInternals::Box2D(*physics_).CreateBody(&def);
  }
  placement_ = CurrentPlacement();
  // Records the version just built from, so the next SyncFromTransform does not repeat the work.
  syncedVersion_ = transform().Version();
  std::vector<std::unique_ptr<b2Shape>> shapes;
  BuildB2Shapes(placement_, shapes);
  CreateFixtures(shapes);
  physics_->AddCollider(*this);
  AfterFixturesChanged();
}

void Collider2D::DestroyFixtures() {
  if (!body_) return;
  // With physics_ null, no Box2D call is made and only the pointers are dropped.
  if (physics_) {
    for (b2Fixture* fixture : fixtures_) body_->DestroyFixture(fixture);
    fixtures_.clear();
    if (ownsBody_) PhysicsInternals::Box2D(*physics_).DestroyBody(body_);
    physics_->RemoveCollider(*this);
  }
  fixtures_.clear();
  Rigidbody2D* wasOn = attached_;
  body_ = nullptr;
  attached_ = nullptr;
  ownsBody_ = false;
  // Comes last, so the mass is worked out without the fixtures just removed.
  if (wasOn) wasOn->ApplyMassData();
}

void Collider2D::CreateFixtures(const std::vector<std::unique_ptr<b2Shape>>& shapes) {
  for (auto& shape : shapes) {
    b2FixtureDef def;
    // CreateFixture clones the shape, so the caller's unique_ptrs may free theirs afterwards.
    def.shape = shape.get();
    def.density = settings_.density;
    def.friction = settings_.friction;
    def.restitution = settings_.bounciness;
    def.isSensor = settings_.isTrigger;
    // ContactEvents and ColliderOfContact get from a fixture back to its collider through this
    // pointer.
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    fixtures_.push_back(body_->CreateFixture(&def));
  }
}

void Collider2D::AfterFixturesChanged() {
  if (attached_) attached_->ApplyMassData();
}

void Collider2D::RebuildShapes() {
  if (!body_) return;
  placement_ = CurrentPlacement();
  std::vector<std::unique_ptr<b2Shape>> shapes;
  BuildB2Shapes(placement_, shapes);
  // Index by index works because fixtures_ was filled in shape order. A resized box is still one
  // polygon and is updated in place; a change from two pieces to three re-creates them. If all
  // pieces are rejected, the collider stays live with no fixtures until a later rebuild yields
  // valid ones.
  bool sameKinds = shapes.size() == fixtures_.size();
  for (std::size_t index = 0; sameKinds && index < shapes.size(); ++index) {
    sameKinds = shapes[index]->GetType() == fixtures_[index]->GetType();
  }
  if (sameKinds) {
    // In place: the fixtures, and so Box2D's contacts and our touching pairs, stay.
    for (std::size_t index = 0; index < shapes.size(); ++index) {
      b2Shape* target = fixtures_[index]->GetShape();
      if (target->GetType() == b2Shape::e_circle) {
        *static_cast<b2CircleShape*>(target) = *static_cast<b2CircleShape*>(shapes[index].get());
      } else {
        *static_cast<b2PolygonShape*>(target) = *static_cast<b2PolygonShape*>(shapes[index].get());
      }
    }
    AfterFixturesChanged();
    // Moving the body onto its own place refreshes the broad-phase boxes of the changed shapes.
    body_->SetTransform(body_->GetPosition(), body_->GetAngle());
    // Box2D does not update contacts between sleeping bodies, so the body must wake to react to
    // its new shape.
    body_->SetAwake(true);
    return;
  }
  // This ends the old contacts; ContactEvents drops the pending end if the pair touches again in
  // time.
  for (b2Fixture* fixture : fixtures_) body_->DestroyFixture(fixture);
  fixtures_.clear();
  CreateFixtures(shapes);
  AfterFixturesChanged();
}

void Collider2D::SyncFromTransform() {
  if (!body_) return;
  const Transform& own = transform();
  std::uint64_t version = own.Version();
  if (version == syncedVersion_) return;
  syncedVersion_ = version;
  if (ownsBody_) {
    b2Vec2 position = ToB2(own.position().xy());
    float angle = AngleFromDegrees(own.rotation(), body_->GetAngle());
    // SetTransform updates every fixture's broad-phase box, so it is skipped when the pose is
    // unchanged.
    if (!(position == body_->GetPosition()) || angle != body_->GetAngle()) {
      body_->SetTransform(position, angle);
      if (body_->GetType() == b2_dynamicBody) body_->SetAwake(true);
    }
  }
  // When a child moves together with its body, the relative pose stays the same and nothing is
  // rebuilt. For a collider on its own body only a scale change gets through.
  if (!CurrentPlacement().Near(placement_)) RebuildShapes();
}

void Collider2D::UpdateFilter() {
  // Must precede Refilter, which makes Box2D ask ShouldCollide again, and that reads the cached
  // layer.
  layer_ = gameObject().layer();
  Refilter();
}

void Collider2D::Refilter() {
  for (b2Fixture* fixture : fixtures_) fixture->Refilter();
  // What the body touches may have changed: a sleeping body must notice (its support may be gone).
  if (body_ && body_->GetType() != b2_staticBody) body_->SetAwake(true);
}

void Collider2D::ShapeChanged() {
  if (body_) RebuildShapes();
}

void Collider2D::SetTrigger(bool trigger) {
  if (settings_.isTrigger == trigger) return;
  settings_.isTrigger = trigger;
  // Re-created rather than switched: a solid pair and a trigger pair are different pairs.
  if (body_) {
    // A collider with its own body also needs a different body type, static for solid and dynamic
    // for trigger, which CreateFixtures chooses.
    DestroyFixtures();
    CreateFixtures();
  }
}

void Collider2D::SetOffset(Vec2 offset) {
  settings_.offset = offset;
  ShapeChanged();
}

void Collider2D::SetFriction(float friction) {
  // The argument order also turns NaN into 0, because the comparison with NaN is false.
  settings_.friction = std::max(0.0f, friction);
  for (b2Fixture* fixture : fixtures_) fixture->SetFriction(settings_.friction);
  if (!body_) return;
  // Existing contacts hold a friction value mixed when they began, so each must be reset. The
  // body's list also covers other colliders on the same body, which are left alone.
  for (b2ContactEdge* edge = body_->GetContactList(); edge; edge = edge->next) {
    if (ColliderOfContact(edge->contact)) edge->contact->ResetFriction();
  }
}

void Collider2D::SetBounciness(float bounciness) {
  settings_.bounciness = std::clamp(bounciness, 0.0f, 1.0f);
  for (b2Fixture* fixture : fixtures_) fixture->SetRestitution(settings_.bounciness);
  if (!body_) return;
  // Restitution is stored in each contact just as friction is, so live contacts need the same
  // reset.
  for (b2ContactEdge* edge = body_->GetContactList(); edge; edge = edge->next) {
    if (ColliderOfContact(edge->contact)) edge->contact->ResetRestitution();
  }
}

bool Collider2D::ColliderOfContact(b2Contact* contact) const {
  auto mine = [this](b2Fixture* fixture) {
    return fixture->GetUserData().pointer == reinterpret_cast<uintptr_t>(this);
  };
  return mine(contact->GetFixtureA()) || mine(contact->GetFixtureB());
}

void Collider2D::SetDensity(float density) {
  settings_.density = std::max(0.0f, density);
  for (b2Fixture* fixture : fixtures_) fixture->SetDensity(settings_.density);
  // Changing a fixture's density leaves the body's mass as it was until the mass is worked out
  // again.
  AfterFixturesChanged();
}

Bounds Collider2D::bounds() const {
  std::vector<LocalShape> shapes;
  CollectShapes(shapes);
  const Transform& own = transform();
  Vec3 scale3 = own.lossyScale();
  Vec2 scale{scale3.x, scale3.y};
  float rotation = own.rotation();
  Vec2 origin = own.position().xy();
  float radiusScale = LargerScale(scale);
  float inf = std::numeric_limits<float>::infinity();
  Vec2 low{inf, inf};
  Vec2 high{-inf, -inf};
  // Grows the box by one point and its radius. A 2 by 1 box at (5, 0) with scale (2, 1) and no
  // rotation reaches from (3, -0.5) to (7, 0.5), so centre (5, 0) and half-extents (2, 0.5).
  auto include = [&](Vec2 local, float radius) {
    Vec2 world = origin + Rotate({local.x * scale.x, local.y * scale.y}, rotation);
    low = {std::min(low.x, world.x - radius), std::min(low.y, world.y - radius)};
    high = {std::max(high.x, world.x + radius), std::max(high.y, world.y + radius)};
  };
  for (const LocalShape& shape : shapes) {
    if (shape.isCircle) {
      include(shape.center, shape.radius * radiusScale);
      continue;
    }
    for (Vec2 point : shape.points) include(point, std::max(0.0f, shape.radius) * radiusScale);
  }
  // With no shapes, low is still +infinity and high -infinity; the result is then an empty box at
  // the object's position.
  if (low.x > high.x) return {Vec3(origin), Vec3()};
  Vec2 center = (low + high) * 0.5f;
  Vec2 extents = (high - low) * 0.5f;
  return {Vec3(center.x, center.y, 0), Vec3(extents.x, extents.y, 0)};
}

// Asks the fixtures as they stand on the body, so unlike bounds() it does not see a transform
// change that has not been synced yet.
bool Collider2D::OverlapPoint(Vec2 point) const {
  b2Vec2 target = ToB2(point);
  for (b2Fixture* fixture : fixtures_) {
    if (fixture->TestPoint(target)) return true;
  }
  return false;
}

}  // namespace bq

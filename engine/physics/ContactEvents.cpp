/*
 * Turns Box2D's contact callbacks, which come per fixture pair, into one enter per pair of
 * colliders and, for triggers, one exit. BeginContact and EndContact count touching fixtures in
 * pairs_ and queue events; Dispatch later hands these to the components of both sides. The delay
 * keeps game code out of the callbacks, during which the Box2D world is locked and cannot be
 * changed. Events hold colliders through Ref, so delivery stops once a handler destroys either
 * one.
 */
#include "engine/physics/internal/ContactEvents.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/physics/internal/Box2DConvert.h"

namespace bq {
namespace {

// Reverses the cast made in Collider2D::CreateFixtures; null means the fixture has no collider,
// which callers check.
Collider2D* ColliderOf(b2Fixture* fixture) { return reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer); }

// Checks the flag as well, since a Ref can still resolve to a collider that is already marked
// destroyed.
bool Alive(const Ref<Collider2D>& collider) {
  Collider2D* target = collider.Get();
  return target && !target->IsDestroyed();
}

// Every live component of the object, disabled ones included, while `stillValid` holds. By index
// and through a Ref: handlers may add components or free the object.
template <class Call, class StillValid>
void DeliverToObject(GameObject& object, const Call& call, const StillValid& stillValid) {
  Ref<GameObject> guard(&object);
  for (std::size_t index = 0;; ++index) {
    if (!guard || !stillValid()) return;
    const auto& components = object.components();
    if (index >= components.size()) return;
    Component& component = *components[index];
    if (component.IsDestroyed()) continue;
    call(component);
  }
}

// The collider's own object, then its body's object if that is another one.
template <class Call, class StillValid>
void DeliverToSide(Collider2D& own, const Call& call, const StillValid& stillValid) {
  // Looked up and guarded before any handler runs, because the handlers on the collider's own
  // object may destroy the collider or the body.
  Ref<Rigidbody2D> body(own.attachedRigidbody());
  GameObject* ownObject = &own.gameObject();
  DeliverToObject(*ownObject, call, stillValid);
  Rigidbody2D* rigidbody = body.Get();
  if (rigidbody && !rigidbody->IsDestroyed() && &rigidbody->gameObject() != ownObject && stillValid()) {
    DeliverToObject(rigidbody->gameObject(), call, stillValid);
  }
}

}  // namespace

// Bit j of entry i says whether layers i and j collide; all ones lets every layer meet every
// other.
ContactEvents::ContactEvents() { std::fill(std::begin(collides_), std::end(collides_), 0xFFFFFFFFu); }

// Both rows change together so the answer does not depend on order: ignoring 1 and 3 clears bit 3
// of row 1 and bit 1 of row 3. The shifts need layers from 0 to 31.
void ContactEvents::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
  if (ignore) {
    collides_[layerA] &= ~(1u << layerB);
    collides_[layerB] &= ~(1u << layerA);
  } else {
    collides_[layerA] |= 1u << layerB;
    collides_[layerB] |= 1u << layerA;
  }
}

bool ContactEvents::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) {
  Collider2D* a = ColliderOf(fixtureA);
  Collider2D* b = ColliderOf(fixtureB);
  if (!a || !b) return true;
  if (!LayersCollide(a->layer_, b->layer_)) return false;
  // A static trigger sits on a body Box2D simulates (so kinematic bodies reach it); two static
  // things never report each other.
  if ((fixtureA->IsSensor() || fixtureB->IsSensor()) && a->IsStaticLike() && b->IsStaticLike()) return false;
  return true;
}

// Ordering by serial gives one key whichever way round Box2D passes the fixtures: 7 and 3 become
// (3, 7). The flag keeps solid and trigger touches of the same two colliders apart.
ContactEvents::PairKey ContactEvents::KeyOf(const Collider2D& a, const Collider2D& b, bool trigger) {
  return {std::min(a.serial_, b.serial_), std::max(a.serial_, b.serial_), trigger};
}

void ContactEvents::BeginContact(b2Contact* contact) {
  b2Fixture* fixtureA = contact->GetFixtureA();
  b2Fixture* fixtureB = contact->GetFixtureB();
  Collider2D* a = ColliderOf(fixtureA);
  Collider2D* b = ColliderOf(fixtureB);
  if (!a || !b || a == b) return;
  bool trigger = fixtureA->IsSensor() || fixtureB->IsSensor();
  PairKey key = KeyOf(*a, *b, trigger);
  PairState& state = pairs_[key];
  if (++state.touching > 1) return;  // another fixture pair of colliders already touching
  // The End already queued stays there; Dispatch skips it once endPending is false.
  if (state.endPending) {
    // Box2D re-created a contact it had just destroyed (type change, rebuild): not a new touch.
    state.endPending = false;
    return;
  }
  Event event;
  event.kind = Kind::Begin;
  event.key = key;
  event.a = Ref<Collider2D>(a);
  event.b = Ref<Collider2D>(b);
  // Copied now, since the contact may be gone and the velocities changed by the time Dispatch
  // runs. Sensor contacts have no manifold to read.
  if (!trigger) {
    b2WorldManifold manifold;
    contact->GetWorldManifold(&manifold);
    int pointCount = contact->GetManifold()->pointCount;
    for (int index = 0; index < pointCount; ++index) event.points.push_back(FromB2(manifold.points[index]));
    event.normal = FromB2(manifold.normal);
    event.velocityOfBRelativeToA =
        FromB2(fixtureB->GetBody()->GetLinearVelocity() - fixtureA->GetBody()->GetLinearVelocity());
  }
  queue_.push_back(std::move(event));
}

void ContactEvents::EndContact(b2Contact* contact) {
  b2Fixture* fixtureA = contact->GetFixtureA();
  b2Fixture* fixtureB = contact->GetFixtureB();
  Collider2D* a = ColliderOf(fixtureA);
  Collider2D* b = ColliderOf(fixtureB);
  if (!a || !b || a == b) return;
  PairKey key = KeyOf(*a, *b, fixtureA->IsSensor() || fixtureB->IsSensor());
  auto found = pairs_.find(key);
  // An end without a counted begin is ignored, which keeps the count from dropping below zero.
  if (found == pairs_.end() || found->second.touching == 0) return;
  if (--found->second.touching > 0) return;
  // The entry stays in pairs_ until Dispatch, so a new BeginContact can find it and cancel the
  // end.
  found->second.endPending = true;
  Event event;
  event.kind = Kind::End;
  event.key = key;
  event.a = Ref<Collider2D>(a);
  event.b = Ref<Collider2D>(b);
  // A locked world means the step itself separated the pair, so the end is due at the next
  // Dispatch. Otherwise code outside the step removed the contact, and waiting one more Dispatch
  // lets a step find the pair touching again.
  event.dispatchesToWait = fixtureA->GetBody()->GetWorld()->IsLocked() ? 0 : 1;
  queue_.push_back(std::move(event));
}

void ContactEvents::Dispatch() {
  if (queue_.empty()) return;
  std::vector<Event> events;
  // Handlers may cause new contacts; these land in the emptied queue_ for the next Dispatch
  // instead of changing the list being walked.
  events.swap(queue_);
  std::vector<Event> later;
  for (Event& event : events) {
    if (event.kind == Kind::End) {
      if (event.dispatchesToWait > 0) {
        --event.dispatchesToWait;
        later.push_back(std::move(event));
        continue;
      }
      auto found = pairs_.find(event.key);
      // Touching again (or already reported): the pair never came apart.
      if (found == pairs_.end() || found->second.touching > 0 || !found->second.endPending) continue;
      // Erased before the handlers run, so a touch they cause starts a fresh pair. The end of a
      // solid contact is not delivered to anyone.
      pairs_.erase(found);
      if (event.key.trigger) DeliverTrigger(event, false);
      continue;
    }
    if (event.key.trigger) {
      DeliverTrigger(event, true);
    } else {
      DeliverCollision(event);
    }
  }
  // Ends still waiting go before what handlers caused meanwhile.
  if (!later.empty()) {
    for (Event& event : queue_) later.push_back(std::move(event));
    queue_ = std::move(later);
  }
}

void ContactEvents::DeliverTrigger(const Event& event, bool enter) {
  auto bothAlive = [&event] { return Alive(event.a) && Alive(event.b); };
  if (!bothAlive()) return;
  // Liveness is checked again before each side and each component: if a handler on the first side
  // destroys a collider, the second side hears nothing.
  auto toSide = [&](const Ref<Collider2D>& own, const Ref<Collider2D>& other) {
    if (!bothAlive()) return;
    DeliverToSide(
        *own.Get(),
        [&](Component& component) {
          if (enter) {
            component.OnTriggerEnter2D(*other.Get());
          } else {
            component.OnTriggerExit2D(*other.Get());
          }
        },
        bothAlive);
  };
  toSide(event.a, event.b);
  toSide(event.b, event.a);
}

void ContactEvents::DeliverCollision(const Event& event) {
  auto bothAlive = [&event] { return Alive(event.a) && Alive(event.b); };
  // Each side gets its own Collision2D, in which collider is the other party and otherCollider its
  // own.
  auto toSide = [&](const Ref<Collider2D>& own, const Ref<Collider2D>& other, Vec2 normalTowardsOwn,
                    Vec2 relativeVelocity) {
    if (!bothAlive()) return;
    Collider2D& otherCollider = *other.Get();
    Collision2D collision;
    collision.collider = &otherCollider;
    collision.otherCollider = own.Get();
    collision.rigidbody = otherCollider.attachedRigidbody();
    collision.gameObject = &otherCollider.gameObject();
    for (Vec2 point : event.points) collision.contacts.push_back({point, normalTowardsOwn});
    collision.relativeVelocity = relativeVelocity;
    DeliverToSide(
        *own.Get(), [&](Component& component) { component.OnCollisionEnter2D(collision); }, bothAlive);
  };
  // Box2D's normal points from a to b.
  toSide(event.a, event.b, -event.normal, event.velocityOfBRelativeToA);
  // Both signs flip for b. With floor a below ball b falling at (0, -3), the normal is (0, 1): a
  // receives (0, -1) and velocity (0, -3), b receives (0, 1) and (0, 3).
  toSide(event.b, event.a, event.normal, -event.velocityOfBRelativeToA);
}

}  // namespace bq

#pragma once
// Box2D's contact filter and listener for the physics world (private to the physics module).
//
// The filter applies the layer collision matrix (read from each collider's current layer) and
// keeps triggers of static colliders from reporting other static colliders.
//
// The listener only records: Box2D calls it inside b2World::Step (and when fixtures or bodies
// are destroyed, disabled or change type), where no game code may run. Dispatch() delivers the
// records after the step.
//
// Begin/end are counted per pair of colliders, so that Box2D re-creating a contact (a body type
// change, a fixture rebuilt in place, a multi-fixture collider) does not report a pair that never
// stopped touching as leaving and entering again. An end recorded during a step is reported at
// that step's dispatch if the pair is still apart; an end recorded outside a step (body type
// change, body switched off, fixture rebuilt) waits one step more, because Box2D 2.4 finds the
// re-created contact only at the end of the next step and reports its begin in the one after.
#include "engine/physics/internal/InternalOnly.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <box2d/box2d.h>

#include "engine/Ref.h"
#include "engine/physics/PhysicsTypes.h"

namespace bq {

class Collider2D;

class ContactEvents final : public b2ContactFilter, public b2ContactListener {
 public:
  ContactEvents();

  void IgnoreLayerCollision(int layerA, int layerB, bool ignore);
  bool LayersCollide(int layerA, int layerB) const { return (collides_[layerA] >> layerB) & 1u; }

  bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
  void BeginContact(b2Contact* contact) override;
  void EndContact(b2Contact* contact) override;

  // Delivers what was recorded until now; events that handlers cause wait for the next call.
  void Dispatch();

 private:
  struct PairKey {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    bool trigger = false;
    bool operator==(const PairKey&) const = default;
  };
  struct PairKeyHash {
    std::size_t operator()(const PairKey& key) const {
      return std::hash<std::uint64_t>()(key.low * 0x9E3779B97F4A7C15ull ^ key.high) ^ (key.trigger ? 0x5bd1e995u : 0u);
    }
  };
  struct PairState {
    int touching = 0;         // touching fixture pairs
    bool endPending = false;  // touching dropped to 0, not yet confirmed by a dispatch
  };
  enum class Kind { Begin, End };
  struct Event {
    Kind kind = Kind::Begin;
    PairKey key;
    Ref<Collider2D> a;
    Ref<Collider2D> b;
    // Solid begins: the contact from a's side (normal from a to b, as Box2D gives it).
    std::vector<Vec2> points;
    Vec2 normal;
    Vec2 velocityOfBRelativeToA;
    int dispatchesToWait = 0;  // ends: dispatches to skip before the end is confirmed
  };

  static PairKey KeyOf(const Collider2D& a, const Collider2D& b, bool trigger);
  void DeliverCollision(const Event& event);
  void DeliverTrigger(const Event& event, bool enter);

  std::uint32_t collides_[LAYER_COUNT];
  std::unordered_map<PairKey, PairState, PairKeyHash> pairs_;
  std::vector<Event> queue_;
};

}  // namespace bq

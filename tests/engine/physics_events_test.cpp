// Contact and trigger events: delivered after the step, to disabled components too, never to
// destroyed ones; handlers may change the world; the layer matrix; no false exit/enter pairs.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <string>
#include <vector>

#include "TestWorld.h"
#include "engine/World.h"
#include "engine/physics/Physics.h"
#include "engine/physics/internal/PhysicsInternals.h"

namespace bq {
namespace {

// Writes down every contact and trigger call it gets, and whether Box2D was mid-step then.
class Recorder final : public ComponentOf<Recorder> {
 public:
  void OnCollisionEnter2D(const Collision2D& collision) override {
    calls.push_back("collision:" + collision.gameObject->name());
    // The copy is kept so a test can inspect it after the step, but its object and collider
    // pointers still point into the world. Read them only while the other object exists.
    lastCollision = collision;
    Note();
  }
  void OnTriggerEnter2D(Collider2D& other) override {
    calls.push_back("enter:" + other.gameObject().name());
    Note();
  }
  void OnTriggerExit2D(Collider2D& other) override {
    calls.push_back("exit:" + other.gameObject().name());
    Note();
  }
  // Matches the whole entry, so "exit:DeathZone" does not count an "enter:DeathZone" or an object
  // whose name merely begins the same way.
  int Count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }

  std::vector<std::string> calls;
  Collision2D lastCollision;
  bool calledWhileLocked = false;

 private:
  // Ors the lock state into the flag, so one call made during a step leaves it true for the rest
  // of the test. In a world without a PhysicsWorld the flag stays as it was.
  void Note() {
    if (auto* physics = world().TryGet<PhysicsWorld>())
      calledWhileLocked |= PhysicsInternals::Box2D(*physics).IsLocked();
  }
};

// Destroys the object it touches, and itself, from inside the contact handler.
class Wrecker final : public ComponentOf<Wrecker> {
 public:
  // Keeps the address of the caller's counter, so that int has to outlive the component.
  explicit Wrecker(int& hits) : hits_(&hits) {}
  void OnCollisionEnter2D(const Collision2D& collision) override {
    ++*hits_;  // counted outside: this component is gone after the step
    world().Destroy(*collision.gameObject);
    world().Destroy(gameObject());
  }

 private:
  int* hits_;
};

// On first contact turns its own body kinematic and adds a collider: world changes that Box2D
// refuses while it steps.
class Reshaper final : public ComponentOf<Reshaper> {
 public:
  void OnCollisionEnter2D(const Collision2D&) override {
    // The collider added below can start a contact of its own and bring the handler back here.
    // Setting the flag before the changes keeps them to one round.
    if (done) return;
    done = true;
    gameObject().GetComponent<Rigidbody2D>()->SetKinematic(true);
    gameObject().AddComponent<CircleCollider2D>(0.3f);
  }
  bool done = false;
};

class PhysicsEvents : public ::testing::Test {
 protected:
  // Gives the object a collider but no Rigidbody2D, which makes it static. Sizes are full widths:
  // {10, 1} centred at y = -0.5 spans x -5 to 5 and puts the top face at y = 0, the floor level
  // used by the tests below.
  GameObject& StaticBox(const std::string& name, Vec2 position, Vec2 size, bool trigger = false, int layer = 0) {
    GameObject& object = world.CreateObject(name);
    object.SetLayer(layer);
    object.transform().SetPosition(position);
    object.AddComponent<BoxCollider2D>(size).SetTrigger(trigger);
    return object;
  }
  // The box is 0.5 on a side, so a crate resting on a floor whose top is y = 0 has its centre at y
  // = 0.25. The resting checks below rely on that number.
  GameObject& Crate(const std::string& name, Vec2 position, int layer = 0) {
    GameObject& object = world.CreateObject(name);
    object.SetLayer(layer);
    object.transform().SetPosition(position);
    object.AddComponent<Rigidbody2D>();
    object.AddComponent<BoxCollider2D>(Vec2{0.5f, 0.5f});
    return object;
  }
  // At 0.02 seconds a frame, Frames(100) covers two seconds of world time, enough for a crate
  // dropped from y = 1 to land and come to rest.
  void Frames(int count) { test::RunFrames(world, count, 0.02f); }

  // Declared before physics because members are initialised in order, and the next line calls
  // AddSystem on a finished world. The reference refers to a system that the world holds.
  World world;
  PhysicsWorld& physics = world.AddSystem(std::make_unique<PhysicsWorld>(world));
};

TEST_F(PhysicsEvents, ContactBeginReachesEnabledAndDisabledComponentsOfBothObjects) {
  GameObject& floor = StaticBox("floor", {0, -0.5f}, {10, 1});
  GameObject& crate = Crate("crate", {0, 1});
  Recorder& floorRecorder = floor.AddComponent<Recorder>();
  Recorder& crateRecorder = crate.AddComponent<Recorder>();
  Recorder& crateDisabled = crate.AddComponent<Recorder>();
  crateDisabled.SetEnabled(false);
  // The frame limit turns a contact that fails to arrive into a failed assertion instead of an
  // endless loop. The crate's bottom starts at y = 0.75, so it has 0.75 units to fall.
  ASSERT_TRUE(test::RunUntil(
      world, [&] { return !crateRecorder.calls.empty(); }, 200, 0.02f));
  Frames(20);  // resting: no further begins
  EXPECT_EQ(crateRecorder.calls, std::vector<std::string>{"collision:floor"});
  EXPECT_EQ(crateDisabled.calls, std::vector<std::string>{"collision:floor"});
  EXPECT_EQ(floorRecorder.calls, std::vector<std::string>{"collision:crate"});
  EXPECT_FALSE(crateRecorder.calledWhileLocked);

  const Collision2D& seenByCrate = crateRecorder.lastCollision;
  EXPECT_EQ(seenByCrate.gameObject, &floor);
  EXPECT_EQ(seenByCrate.collider, floor.GetComponent<Collider2D>());
  EXPECT_EQ(seenByCrate.otherCollider, crate.GetComponent<Collider2D>());
  // The floor has no Rigidbody2D, so the crate sees null here. Seen from the floor, the same
  // contact carries the crate's body, which is checked further down.
  EXPECT_EQ(seenByCrate.rigidbody, nullptr);
  // An assertion that stops the test, because the next lines read contacts[0].
  ASSERT_FALSE(seenByCrate.contacts.empty());
  EXPECT_NEAR(seenByCrate.contacts[0].point.y, 0, 0.05f);
  EXPECT_NEAR(seenByCrate.contacts[0].normal.y, 1, 1e-3f);  // from the floor towards the crate
  EXPECT_GT(seenByCrate.relativeVelocity.y, 0.5f);          // the floor rises towards the falling crate
  EXPECT_EQ(floorRecorder.lastCollision.rigidbody, crate.GetComponent<Rigidbody2D>());
  // The two sides get mirrored data: the normal that points up for the crate points down for the
  // floor.
  EXPECT_NEAR(floorRecorder.lastCollision.contacts[0].normal.y, -1, 1e-3f);
}

// The zone spans y -3.5 to -2.5 and does not stop the crate. With a half height of 0.25, the crate
// enters when its centre falls below about -2.25 and is out again below about -3.75.
TEST_F(PhysicsEvents, TriggerEnterAndExitReachDisabledComponents) {
  GameObject& zone = StaticBox("DeathZone", {0, -3}, {4, 1}, true);
  Recorder& zoneRecorder = zone.AddComponent<Recorder>();
  GameObject& crate = Crate("crate", {0, 0});
  Recorder& crateRecorder = crate.AddComponent<Recorder>();
  crateRecorder.SetEnabled(false);
  ASSERT_TRUE(test::RunUntil(
      world, [&] { return crateRecorder.Count("exit:DeathZone") == 1; }, 300, 0.02f));
  EXPECT_EQ(crateRecorder.calls, (std::vector<std::string>{"enter:DeathZone", "exit:DeathZone"}));
  EXPECT_EQ(zoneRecorder.calls, (std::vector<std::string>{"enter:crate", "exit:crate"}));
  EXPECT_FALSE(crateRecorder.calledWhileLocked);
  EXPECT_FALSE(zoneRecorder.calledWhileLocked);
}

// Box2D by itself makes no contact between a kinematic and a static body, yet this pair has to be
// reported to both sides.
TEST_F(PhysicsEvents, AKinematicBodyEntersAStaticTrigger) {
  GameObject& zone = StaticBox("DeathZoneTop", {3, 0}, {1, 1}, true);
  Recorder& zoneRecorder = zone.AddComponent<Recorder>();
  GameObject& piece = Crate("piece", {0, 0});
  Rigidbody2D& body = *piece.GetComponent<Rigidbody2D>();
  body.SetKinematic(true);
  Recorder& pieceRecorder = piece.AddComponent<Recorder>();
  // The zone's left face is at x = 2.5 and the piece's right edge is 0.25 ahead of its centre, so
  // frame 11 (x = 2.2) falls short and frame 12 (x = 2.4) overlaps. Stopping at the first call
  // leaves the piece inside, so no exit follows.
  for (int frame = 1; frame <= 30 && pieceRecorder.calls.empty(); ++frame) {
    body.MovePosition({0.2f * frame, 0});
    Frames(1);
  }
  EXPECT_EQ(pieceRecorder.calls, std::vector<std::string>{"enter:DeathZoneTop"});
  EXPECT_EQ(zoneRecorder.calls, std::vector<std::string>{"enter:piece"});
  // Two static things never report each other: a wall overlapping the zone stays quiet.
  StaticBox("wall", {3, 0}, {0.5f, 3});
  Frames(5);
  EXPECT_EQ(zoneRecorder.calls, std::vector<std::string>{"enter:piece"});
}

// Box2D drops a body's contacts when its type changes and finds them again in a later step. Passed
// on directly, that would look like leaving and coming back, although the piece has not moved.
TEST_F(PhysicsEvents, ChangingTheBodyTypeInsideATriggerIsNoExitAndEnter) {
  GameObject& zone = StaticBox("zone", {0, 0}, {3, 3}, true);
  Recorder& zoneRecorder = zone.AddComponent<Recorder>();
  GameObject& piece = Crate("piece", {0, 0});
  Rigidbody2D& body = *piece.GetComponent<Rigidbody2D>();
  // Without gravity the piece stays at the origin, so an exit recorded before the final move could
  // only be a false one.
  body.SetGravityScale(0);
  Frames(2);
  ASSERT_EQ(zoneRecorder.calls, std::vector<std::string>{"enter:piece"});
  body.SetKinematic(true);
  Frames(2);
  body.SetKinematic(false);
  // Several switches between two steps, ending dynamic again, have to come out as no change at
  // all.
  body.SetKinematic(true);
  body.SetKinematic(false);
  Frames(2);
  // Resizing the zone rebuilds its shape; the piece is still inside.
  zone.GetComponent<BoxCollider2D>()->SetSize({4, 4});
  Frames(2);
  EXPECT_EQ(zoneRecorder.calls, std::vector<std::string>{"enter:piece"});
  // Really leaving is reported.
  piece.transform().SetPosition(Vec2{10, 0});
  Frames(2);
  EXPECT_EQ(zoneRecorder.calls, (std::vector<std::string>{"enter:piece", "exit:piece"}));
}

// The piece leaves the trigger by being switched off, not by moving. The exit is still owed to the
// zone, and switching the piece on again counts as a fresh enter.
TEST_F(PhysicsEvents, DeactivatingAnObjectInsideATriggerReportsTheExit) {
  GameObject& zone = StaticBox("zone", {0, 0}, {3, 3}, true);
  Recorder& zoneRecorder = zone.AddComponent<Recorder>();
  GameObject& piece = Crate("piece", {0, 0});
  piece.GetComponent<Rigidbody2D>()->SetGravityScale(0);
  Frames(2);
  piece.SetActive(false);
  Frames(2);
  EXPECT_EQ(zoneRecorder.calls, (std::vector<std::string>{"enter:piece", "exit:piece"}));
  piece.SetActive(true);
  Frames(2);
  EXPECT_EQ(zoneRecorder.calls, (std::vector<std::string>{"enter:piece", "exit:piece", "enter:piece"}));
}

TEST_F(PhysicsEvents, DestroyingObjectsInsideAContactHandlerIsSafe) {
  StaticBox("floor", {0, -0.5f}, {10, 1});
  GameObject& crate = Crate("crate", {0, 1});
  int hits = 0;
  // Added before Flag on purpose: the test relies on Wrecker's handler running first, so that the
  // floor is already destroyed when Flag's turn comes.
  crate.AddComponent<Wrecker>(hits);
  // A later component of the same object: the other side is destroyed by the time its turn
  // comes, so it hears nothing.
  struct Flag final : ComponentOf<Flag> {
    // Writes through a pointer to a bool outside the component, since the crate and its components
    // are gone when the test reads the result.
    explicit Flag(bool& heard) : heard_(&heard) {}
    void OnCollisionEnter2D(const Collision2D&) override { *heard_ = true; }
    bool* heard_;
  };
  bool lateHeard = false;
  crate.AddComponent<Flag>(lateHeard);
  ASSERT_TRUE(test::RunUntil(
      world, [&] { return hits > 0; }, 200, 0.02f));
  // Extra frames give a second delivery the chance to show up as hits == 2, and let the deferred
  // removal finish before the lookups below.
  Frames(3);
  EXPECT_EQ(hits, 1);
  EXPECT_FALSE(lateHeard);
  EXPECT_EQ(world.Find("floor"), nullptr);
  EXPECT_EQ(world.Find("crate"), nullptr);
  // Asks at the floor's old centre, so a collider left behind in the physics world would be found
  // even though the object is gone.
  EXPECT_EQ(physics.OverlapPoint({0, -0.5f}), nullptr);
}

TEST_F(PhysicsEvents, ACollidersDestroyedBeforeDeliveryGetNoEvents) {
  GameObject& zone = StaticBox("zone", {0, 0}, {3, 3}, true);
  // Whichever crate's enter comes first, the zone destroys the other crate; that crate's enter,
  // recorded in the same step, is then skipped on both sides.
  struct Destroyer final : ComponentOf<Destroyer> {
    // Plain pointers that do not keep the crates alive. The list is cleared after the first enter
    // so that a later call cannot reach a destroyed crate through it.
    std::vector<GameObject*> crates;
    void OnTriggerEnter2D(Collider2D& other) override {
      for (GameObject* crate : crates) {
        if (crate != &other.gameObject()) world().Destroy(*crate);
      }
      crates.clear();
    }
  };
  Destroyer& destroyer = zone.AddComponent<Destroyer>();
  Recorder& zoneRecorder = zone.AddComponent<Recorder>();
  GameObject& first = Crate("first", {0, 0});
  GameObject& second = Crate("second", {0.2f, 0});
  Recorder& firstRecorder = first.AddComponent<Recorder>();
  Recorder& secondRecorder = second.AddComponent<Recorder>();
  for (GameObject* crate : {&first, &second}) crate->GetComponent<Rigidbody2D>()->SetGravityScale(0);
  destroyer.crates = {&first, &second};
  physics.PhysicsStep(0.02f);  // records both enters, then delivers
  ASSERT_EQ(zoneRecorder.calls.size(), 1u);
  // Box2D promises no order for contacts found in one step, so the test accepts either crate as
  // the survivor and reads from the zone's record which one it was.
  bool firstSurvived = zoneRecorder.calls[0] == "enter:first";
  // Whole lists are compared. The crates are 0.5 wide and 0.2 apart, so they overlap each other
  // too, and that contact must not show up in the survivor's list either.
  EXPECT_EQ((firstSurvived ? firstRecorder : secondRecorder).calls, std::vector<std::string>{"enter:zone"});
  EXPECT_TRUE((firstSurvived ? secondRecorder : firstRecorder).calls.empty());
  Frames(3);  // the destroyed crate leaves: no exit for it either
  EXPECT_EQ(zoneRecorder.calls.size(), 1u);
}

// The control crate touches the same floor in the same step. Its event shows that contacts were
// delivered, so the other crate's silence comes from its being destroyed.
TEST_F(PhysicsEvents, ADestroyedButNotYetRemovedObjectHearsNothing) {
  GameObject& floor = StaticBox("floor", {0, -0.5f}, {10, 1});
  Recorder& floorRecorder = floor.AddComponent<Recorder>();
  // Both crates rest on the floor from the first step; only the control survives.
  GameObject& control = Crate("control", {-2, 0.25f});
  GameObject& crate = Crate("crate", {2, 0.25f});
  Recorder& controlRecorder = control.AddComponent<Recorder>();
  Recorder& crateRecorder = crate.AddComponent<Recorder>();
  world.Destroy(crate);        // removal waits for the end of the step ...
  physics.PhysicsStep(0.02f);  // ... so Box2D still sees the crate touch the floor
  EXPECT_EQ(controlRecorder.calls, std::vector<std::string>{"collision:floor"});
  EXPECT_TRUE(crateRecorder.calls.empty());
  EXPECT_EQ(floorRecorder.calls, std::vector<std::string>{"collision:control"});
}

TEST_F(PhysicsEvents, HandlersMayChangeBodiesAndColliders) {
  StaticBox("floor", {0, -0.5f}, {10, 1});
  GameObject& crate = Crate("crate", {0, 1});
  Reshaper& reshaper = crate.AddComponent<Reshaper>();
  ASSERT_TRUE(test::RunUntil(
      world, [&] { return reshaper.done; }, 200, 0.02f));
  Rigidbody2D& body = *crate.GetComponent<Rigidbody2D>();
  EXPECT_TRUE(body.isKinematic());
  // The wrapper's flag alone could be set without Box2D following, so the type is also read from
  // the Box2D body. The fixture count below does the same for the new collider.
  EXPECT_EQ(PhysicsInternals::Body(body)->GetType(), b2_kinematicBody);
  CircleCollider2D* added = crate.GetComponent<CircleCollider2D>();
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(PhysicsInternals::Fixtures(*added).size(), 1u);
}

// The floor spans x -5 to 5 and the crates start at x = -2 and 2. The ghost can therefore only get
// below it by passing through, not by missing its edge.
TEST_F(PhysicsEvents, IgnoredLayerPairsPassThroughEachOther) {
  StaticBox("floor", {0, -0.5f}, {10, 1}, false, 6);
  GameObject& ghost = Crate("ghost", {-2, 1}, 7);
  GameObject& solid = Crate("solid", {2, 1}, 8);
  Recorder& ghostRecorder = ghost.AddComponent<Recorder>();
  Recorder& solidRecorder = solid.AddComponent<Recorder>();
  physics.IgnoreLayerCollision(6, 7);
  // Set as (6, 7) and read as (7, 6): the order of the two layers does not matter.
  EXPECT_TRUE(physics.GetIgnoreLayerCollision(7, 6));
  EXPECT_FALSE(physics.GetIgnoreLayerCollision(6, 8));
  Frames(100);
  EXPECT_LT(ghost.transform().position().y, -5);
  EXPECT_NEAR(solid.transform().position().y, 0.25f, 0.02f);
  EXPECT_TRUE(ghostRecorder.calls.empty());
  EXPECT_EQ(solidRecorder.calls, std::vector<std::string>{"collision:floor"});
}

TEST_F(PhysicsEvents, ChangingTheMatrixOrALayerRefiltersExistingContacts) {
  StaticBox("floor", {0, -0.5f}, {10, 1}, false, 6);
  GameObject& first = Crate("first", {-2, 1}, 7);
  GameObject& second = Crate("second", {2, 1}, 8);
  Frames(100);
  ASSERT_NEAR(first.transform().position().y, 0.25f, 0.02f);
  ASSERT_NEAR(second.transform().position().y, 0.25f, 0.02f);
  // Sleep is a precondition here. Box2D does not simulate sleeping bodies, so changing the filter
  // without waking them would leave both crates hanging where they are.
  ASSERT_TRUE(first.GetComponent<Rigidbody2D>()->IsSleeping());
  // Asleep on the floor: the change still lets them drop.
  physics.IgnoreLayerCollision(6, 7);
  // The first crate is released by the change to the matrix, the second by moving from layer 8 to
  // layer 7, whose pair with 6 is already ignored. The two routes are tested together.
  second.SetLayer(7);
  Frames(50);
  EXPECT_LT(first.transform().position().y, -2);
  EXPECT_LT(second.transform().position().y, -2);
  // And back: a crate under the floor level on the floor's layer collides again.
  physics.IgnoreLayerCollision(6, 7, false);
  EXPECT_FALSE(physics.GetIgnoreLayerCollision(6, 7));
}

// Box2D tracks contacts per fixture, and both legs land on the floor. The events are per pair of
// colliders, so the second leg must not add another begin.
TEST_F(PhysicsEvents, EachPairBeginsOnceWhateverTheFixtureCount) {
  StaticBox("floor", {0, -0.5f}, {10, 1});
  GameObject& table = world.CreateObject("table");
  table.transform().SetPosition(Vec2{0, 1});
  table.AddComponent<Rigidbody2D>();
  // Two legs, one collider.
  table.AddComponent<PolygonCollider2D>(std::vector<std::vector<Vec2>>{
      {{-1, -0.5f}, {-0.8f, -0.5f}, {-0.8f, 0.5f}, {-1, 0.5f}}, {{0.8f, -0.5f}, {1, -0.5f}, {1, 0.5f}, {0.8f, 0.5f}}});
  Recorder& recorder = table.AddComponent<Recorder>();
  Frames(100);
  EXPECT_EQ(recorder.calls, std::vector<std::string>{"collision:floor"});
  ASSERT_EQ(recorder.lastCollision.otherCollider, table.GetComponent<Collider2D>());
}

// The foot has no Rigidbody2D, so its circle belongs to the parent's body. Both objects hear the
// contact: the one with the collider and the one with the body.
TEST_F(PhysicsEvents, EventsReachTheBodysObjectForAChildsCollider) {
  StaticBox("floor", {0, -0.5f}, {10, 1});
  GameObject& parent = world.CreateObject("parent");
  parent.transform().SetPosition(Vec2{0, 2});
  parent.AddComponent<Rigidbody2D>();
  Recorder& parentRecorder = parent.AddComponent<Recorder>();
  GameObject& child = world.CreateObject("foot", &parent.transform());
  child.transform().SetLocalPosition({0, -0.5f, 0});
  child.AddComponent<CircleCollider2D>(0.25f);
  Recorder& childRecorder = child.AddComponent<Recorder>();
  Frames(100);
  EXPECT_EQ(childRecorder.calls, std::vector<std::string>{"collision:floor"});
  EXPECT_EQ(parentRecorder.calls, std::vector<std::string>{"collision:floor"});
}

}  // namespace
}  // namespace bq

// Rigid bodies: move-to-position within one step, mass and gravity scale, impulses at a point,
// sleep, transform sync both ways, colliders joining bodies, scale, clones and inactive objects.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include "TestWorld.h"
#include "engine/World.h"
#include "engine/physics/Physics.h"
#include "engine/physics/internal/PhysicsInternals.h"

namespace bq {
namespace {

// Checks rigid bodies and their colliders in a PhysicsWorld that runs on Box2D. The tests build
// objects from components, advance the simulation by fixed steps of this length, and compare up to
// three views of a body: the component, the object's transform and the Box2D body reached through
// PhysicsInternals. Position and velocity calls differ in when they act, so whether a check stands
// before or after a step is part of what it tests. Loops over cases destroy their object and run a
// frame of zero length, so that the next case starts in an empty place.
constexpr float STEP = 0.02f;

class PhysicsBodies : public ::testing::Test {
 protected:
  // The argument is the height of the surface: the box is 1 high, so its centre goes half a unit
  // lower. Without a Rigidbody2D the floor is static; it reaches from x = -10 to 10.
  GameObject& Floor(float top = 0) {
    GameObject& floor = world.CreateObject("floor");
    floor.transform().SetPosition(Vec2{0, top - 0.5f});
    floor.AddComponent<BoxCollider2D>(Vec2{20, 1});
    return floor;
  }
  // Makes a unit box, so a body standing on a floor with its top at 0 has its centre at 0.5.
  Rigidbody2D& Body(const std::string& name, Vec2 position, RigidbodyType2D type = RigidbodyType2D::Dynamic) {
    GameObject& object = world.CreateObject(name);
    object.transform().SetPosition(position);
    Rigidbody2D& body = object.AddComponent<Rigidbody2D>();
    body.SetBodyType(type);
    object.AddComponent<BoxCollider2D>(Vec2{1, 1});
    return body;
  }
  // Steps the physics system directly and runs no world frame, so an object passed to Destroy
  // needs a RunFrames call as well.
  void Steps(int count) {
    for (int step = 0; step < count; ++step) physics.PhysicsStep(STEP);
  }

  World world;
  PhysicsWorld& physics = world.AddSystem(std::make_unique<PhysicsWorld>(world));
};

// The move is done by velocity: the body gets the speed that covers the way in one step, here
// (0.37, 0.81) / 0.02 = (18.5, 40.5). The last case adds damping and triple gravity, neither of
// which may bend the move.
TEST_F(PhysicsBodies, MovePositionLandsOnTheTargetInOneStep) {
  struct Case {
    RigidbodyType2D type;
    float linearDamping;
    float gravityScale;
  };
  const Case cases[] = {
      {RigidbodyType2D::Kinematic, 0, 1},
      {RigidbodyType2D::Dynamic, 0, 1},
      {RigidbodyType2D::Dynamic, 2.5f, 3},
  };
  int index = 0;
  for (const Case& test : cases) {
    Rigidbody2D& body = Body("mover" + std::to_string(index++), {0, 5}, test.type);
    body.SetLinearDamping(test.linearDamping);
    body.SetGravityScale(test.gravityScale);
    Vec2 target{0.37f, 5.81f};
    body.MovePosition(target);
    Steps(1);
    // Compared exactly and not within a tolerance: body and transform must hold the target itself.
    // The index has already been raised, so the messages count the cases from 1.
    EXPECT_EQ(body.position(), target) << "case " << index;
    EXPECT_EQ(body.transform().position().xy(), target) << "case " << index;
    Vec2 dragVelocity = (target - Vec2{0, 5}) / STEP;
    EXPECT_NEAR(body.velocity().x, dragVelocity.x, 1e-3f) << "case " << index;
    EXPECT_NEAR(body.velocity().y, dragVelocity.y, 1e-3f) << "case " << index;
    world.Destroy(body.gameObject());
    test::RunFrames(world, 1, 0);
  }
}

TEST_F(PhysicsBodies, MovePositionOfAFreshlyTurnedBodyKeepsTheOriginOnTheTarget) {
  // Off-centre mass: the body turns about its centre of mass, the move is about its origin.
  GameObject& object = world.CreateObject("lopsided");
  Rigidbody2D& body = object.AddComponent<Rigidbody2D>();
  BoxCollider2D& box = object.AddComponent<BoxCollider2D>(Vec2{1, 1});
  box.SetOffset({0.6f, 0});
  // Left alone, this spin would turn the body by 200 * 0.02 = 4 degrees in the step. The rotation
  // asked for below has to win over it.
  body.SetAngularVelocity(200);
  body.MovePosition({0.5f, 0.25f});
  body.MoveRotation(30);
  Steps(1);
  EXPECT_NEAR(body.position().x, 0.5f, 1e-5f);
  EXPECT_NEAR(body.position().y, 0.25f, 1e-5f);
  EXPECT_NEAR(body.rotation(), 30, 1e-3f);
  EXPECT_NEAR(object.transform().rotation(), 30, 1e-3f);
}

TEST_F(PhysicsBodies, MoveRotationTurnsAKinematicBodyExactly) {
  Rigidbody2D& body = Body("spinner", {0, 0}, RigidbodyType2D::Kinematic);
  body.MoveRotation(45);
  Steps(1);
  EXPECT_FLOAT_EQ(body.rotation(), 45);
  // 45 degrees within 0.02 s is 2250 degrees per second, hence the wider tolerance for a float of
  // that size.
  EXPECT_NEAR(body.angularVelocity(), 45 / STEP, 0.05f);
  EXPECT_NEAR(body.transform().rotation(), 45, 1e-4f);
}

TEST_F(PhysicsBodies, AMovedDynamicBodyPushesWhatItMeets) {
  Rigidbody2D& pusher = Body("pusher", {0, 0});
  Rigidbody2D& pushed = Body("pushed", {1.2f, 0});
  pusher.SetGravityScale(0);
  pushed.SetGravityScale(0);
  // The unit boxes start with centres 1.2 apart, which leaves a gap of 0.2. At 0.05 a step the gap
  // is closed after four steps, and the remaining six have to push. Each step gets its own target,
  // since one MovePosition covers one step.
  for (int step = 0; step < 10; ++step) {
    pusher.MovePosition({0.05f * (step + 1), 0});
    Steps(1);
  }
  EXPECT_GT(pushed.position().x, 1.2f);
  EXPECT_GT(pushed.velocity().x, 0);
}

TEST_F(PhysicsBodies, MassChangesTheResponseToAnImpulse) {
  struct Case {
    float mass;
    float expectedSpeed;
  };
  // An impulse changes the speed by impulse / mass: 10 / 1 = 10, 10 / 10 = 1 and 10 / 0.5 = 20. It
  // acts at once, so the speed is read without a step.
  const Case cases[] = {{1, 10}, {10, 1}, {0.5f, 20}};
  for (const Case& test : cases) {
    Rigidbody2D& body = Body("weight", {0, 0});
    body.SetGravityScale(0);
    body.SetMass(test.mass);
    EXPECT_FLOAT_EQ(body.mass(), test.mass);
    EXPECT_FLOAT_EQ(PhysicsInternals::Body(body)->GetMass(), test.mass);
    body.AddForce({10, 0}, ForceMode2D::Impulse);
    EXPECT_NEAR(body.velocity().x, test.expectedSpeed, 1e-4f) << "mass " << test.mass;
    world.Destroy(body.gameObject());
    test::RunFrames(world, 1, 0);
  }
}

// Box2D gives only dynamic bodies a mass. The component has to remember the value set on a
// kinematic one and hand it over when the type changes.
TEST_F(PhysicsBodies, MassSetWhileKinematicAppliesWhenTheBodyTurnsDynamic) {
  Rigidbody2D& body = Body("held", {0, 0}, RigidbodyType2D::Kinematic);
  body.SetMass(8);
  EXPECT_FLOAT_EQ(body.mass(), 8);
  body.SetKinematic(false);
  EXPECT_FALSE(body.isKinematic());
  EXPECT_FLOAT_EQ(PhysicsInternals::Body(body)->GetMass(), 8);
  // Adding a collider recomputes Box2D's mass data; the set mass stays.
  body.gameObject().AddComponent<CircleCollider2D>(2.0f);
  EXPECT_FLOAT_EQ(PhysicsInternals::Body(body)->GetMass(), 8);
  // From here the mass follows the shapes: 1 for the box plus 4 * PI for the circle, about 13.6,
  // in place of the 8 set by hand.
  body.SetUseAutoMass(true);
  EXPECT_GT(body.mass(), 8);  // a unit box plus a circle of radius 2 at density 1
}

TEST_F(PhysicsBodies, GravityScaleScalesTheFall) {
  const float scales[] = {0, 0.5f, 1, 2};
  for (float scale : scales) {
    Rigidbody2D& body = Body("faller", {0, 100});
    body.SetGravityScale(scale);
    EXPECT_FLOAT_EQ(body.gravityScale(), scale);
    Steps(50);
    // 50 steps of 0.02 s make one second, so the speed is the scaled gravity itself; the factor
    // 1.0 is that second.
    EXPECT_NEAR(body.velocity().y, -9.81f * scale * 1.0f, 1e-3f) << "scale " << scale;
    world.Destroy(body.gameObject());
    test::RunFrames(world, 1, 0);
  }
}

TEST_F(PhysicsBodies, AKinematicBodyHangsWhereItIsPut) {
  Rigidbody2D& body = Body("hanging", {0, 3}, RigidbodyType2D::Kinematic);
  Steps(50);
  // An exact comparison: gravity must not move a kinematic body even by a rounding error.
  EXPECT_EQ(body.position(), (Vec2{0, 3}));
  body.SetKinematic(false);
  Steps(10);
  EXPECT_LT(body.position().y, 3);
}

TEST_F(PhysicsBodies, AnImpulseOffCentreSpinsTheBody) {
  Rigidbody2D& centred = Body("centred", {0, 0});
  Rigidbody2D& offCentre = Body("offCentre", {5, 0});
  Rigidbody2D& frozen = Body("frozen", {10, 0});
  for (Rigidbody2D* body : {&centred, &offCentre, &frozen}) body->SetGravityScale(0);
  frozen.SetFreezeRotation(true);
  centred.AddImpulseAtPoint({1, 0}, {0, 0});
  offCentre.AddImpulseAtPoint({1, 0}, {5, 0.5f});  // a push to the right above the centre
  frozen.AddImpulseAtPoint({1, 0}, {10, 0.5f});
  EXPECT_FLOAT_EQ(centred.angularVelocity(), 0);
  // The push acts 0.5 above the centre of a unit box of mass 1, whose inertia is 1/6. That gives
  // -0.5 * 6 = -3 radians, or about -172 degrees, per second; negative is clockwise.
  EXPECT_LT(offCentre.angularVelocity(), -10);  // clockwise
  EXPECT_FLOAT_EQ(frozen.angularVelocity(), 0);
  // The point of the push matters only for the spin. The speed along the push is still impulse /
  // mass = 1.
  EXPECT_NEAR(offCentre.velocity().x, 1, 1e-4f);
  Steps(10);
  EXPECT_LT(offCentre.rotation(), -1);
  EXPECT_LT(offCentre.transform().rotation(), -1);
  EXPECT_FLOAT_EQ(centred.rotation(), 0);
  EXPECT_FLOAT_EQ(frozen.rotation(), 0);
}

TEST_F(PhysicsBodies, AngularVelocityIsInDegreesPerSecond) {
  Rigidbody2D& body = Body("wheel", {0, 0});
  body.SetGravityScale(0);
  body.SetAngularDamping(0);
  body.SetAngularVelocity(90);
  // The component speaks degrees and Box2D radians, so 90 has to arrive as PI / 2. After 50 steps,
  // one second, the body has turned by 90 degrees; the damping is zero because it would slow the
  // turn.
  EXPECT_NEAR(PhysicsInternals::Body(body)->GetAngularVelocity(), PI / 2, 1e-5f);
  Steps(50);
  EXPECT_NEAR(body.rotation(), 90, 0.01f);
  EXPECT_NEAR(body.angularVelocity(), 90, 1e-3f);
}

TEST_F(PhysicsBodies, BodiesRestingOnAFloorGoToSleep) {
  Floor();
  Rigidbody2D& box = Body("box", {0, 0.5f});
  GameObject& ballObject = world.CreateObject("ball");
  ballObject.transform().SetPosition(Vec2{3, 2});
  Rigidbody2D& ball = ballObject.AddComponent<Rigidbody2D>();
  ballObject.AddComponent<CircleCollider2D>(0.5f);
  EXPECT_TRUE(box.IsAwake());
  int steps = 0;
  // The limit of 500 steps, ten simulated seconds, ends the loop if a body never comes to rest;
  // the checks below then fail instead of the test hanging.
  while ((box.IsAwake() || ball.IsAwake()) && steps < 500) {
    Steps(1);
    ++steps;
  }
  EXPECT_TRUE(box.IsSleeping());
  EXPECT_TRUE(ball.IsSleeping());
  EXPECT_NEAR(ball.position().y, 0.5f, 0.02f);
  // A sleeping body leaves its transform alone.
  std::uint64_t version = ballObject.transform().Version();
  Steps(5);
  EXPECT_EQ(ballObject.transform().Version(), version);
  ball.WakeUp();
  EXPECT_TRUE(ball.IsAwake());
}

TEST_F(PhysicsBodies, SleepStopsAMovingBody) {
  Rigidbody2D& body = Body("thrown", {0, 5});
  body.SetGravityScale(0);
  body.SetVelocity({3, 1});
  body.SetAngularVelocity(100);
  // Putting a body to sleep also clears its velocities, so waking it later does not resume the old
  // flight.
  body.Sleep();
  EXPECT_TRUE(body.IsSleeping());
  EXPECT_EQ(body.velocity(), (Vec2{0, 0}));
  EXPECT_EQ(body.angularVelocity(), 0);
  Steps(5);
  EXPECT_EQ(body.position(), (Vec2{0, 5}));
  // Setting a velocity wakes it.
  body.SetVelocity({1, 0});
  EXPECT_TRUE(body.IsAwake());
}

TEST_F(PhysicsBodies, MovingTheTransformTeleportsTheBody) {
  Rigidbody2D& body = Body("teleported", {0, 0});
  body.SetGravityScale(0);
  body.gameObject().transform().SetPosition(Vec3{4, 2, 7});
  body.gameObject().transform().SetRotation(30);
  EXPECT_EQ(body.position(), (Vec2{4, 2}));  // seen before the step too
  // The Box2D body is looked at only after a step, which has to carry the transform's new place
  // over to it, with the angle turned into radians.
  Steps(1);
  EXPECT_NEAR(PhysicsInternals::Body(body)->GetPosition().x, 4, 1e-6f);
  EXPECT_NEAR(PhysicsInternals::Body(body)->GetAngle(), 30 * DEG_TO_RAD, 1e-6f);
  EXPECT_EQ(body.transform().position().z, 7);  // depth kept
  EXPECT_NE(physics.OverlapPoint({4, 2}), nullptr);
  EXPECT_EQ(physics.OverlapPoint({0, 0}), nullptr);
}

// Unlike MovePosition and MoveRotation, these need no step: the transform and the Box2D body both
// have the new place when the call returns.
TEST_F(PhysicsBodies, SetRotationAndSetPositionActAtOnce) {
  Rigidbody2D& body = Body("turned", {1, 1});
  body.SetRotation(90);
  EXPECT_NEAR(body.transform().rotation(), 90, 1e-5f);
  EXPECT_NEAR(PhysicsInternals::Body(body)->GetAngle(), PI / 2, 1e-6f);
  body.SetPosition({3, 3});
  EXPECT_EQ(body.transform().position().xy(), (Vec2{3, 3}));
  EXPECT_EQ(PhysicsInternals::Body(body)->GetPosition(), b2Vec2(3, 3));
}

TEST_F(PhysicsBodies, AStaticColliderFollowsItsObject) {
  GameObject& wall = world.CreateObject("wall");
  wall.AddComponent<BoxCollider2D>(Vec2{1, 1});
  ASSERT_NE(physics.OverlapPoint({0, 0}), nullptr);
  wall.transform().SetPosition(Vec2{5, 0});
  Steps(1);
  EXPECT_EQ(physics.OverlapPoint({0, 0}), nullptr);
  EXPECT_NE(physics.OverlapPoint({5, 0}), nullptr);
  // A body falling onto the moved wall lands on it.
  Rigidbody2D& box = Body("box", {5, 2});
  Steps(100);
  // The wall's top is at 0.5 and the box is half a unit from centre to bottom, so it comes to rest
  // at 1.0.
  EXPECT_NEAR(box.position().y, 1.0f, 0.02f);
}

TEST_F(PhysicsBodies, ARigidbodyAddedLaterTakesTheCollidersAlong) {
  GameObject& object = world.CreateObject("late");
  object.transform().SetPosition(Vec2{0, 3});
  BoxCollider2D& box = object.AddComponent<BoxCollider2D>(Vec2{1, 1});
  EXPECT_EQ(box.attachedRigidbody(), nullptr);
  Steps(10);
  EXPECT_EQ(object.transform().position().y, 3);
  Rigidbody2D& body = object.AddComponent<Rigidbody2D>();
  EXPECT_EQ(box.attachedRigidbody(), &body);
  // Exactly one fixture: the collider moved over to the new body and left no copy behind on the
  // static one, where it would block the object it belongs to.
  ASSERT_EQ(PhysicsInternals::Fixtures(box).size(), 1u);
  EXPECT_EQ(PhysicsInternals::Fixtures(box)[0]->GetBody(), PhysicsInternals::Body(body));
  Steps(10);
  EXPECT_LT(object.transform().position().y, 3);
  EXPECT_NE(physics.OverlapPoint(object.transform().position().xy()), nullptr);
  // Without the body the collider is static again, where the object is now.
  world.Destroy(body);
  test::RunFrames(world, 1, 0);
  EXPECT_EQ(box.attachedRigidbody(), nullptr);
  ASSERT_EQ(PhysicsInternals::Fixtures(box).size(), 1u);
  EXPECT_EQ(PhysicsInternals::Fixtures(box)[0]->GetBody()->GetType(), b2_staticBody);
  EXPECT_NE(physics.OverlapPoint(object.transform().position().xy()), nullptr);
}

TEST_F(PhysicsBodies, AChildsColliderRidesOnTheParentsBody) {
  GameObject& parent = world.CreateObject("parent");
  Rigidbody2D& body = parent.AddComponent<Rigidbody2D>();
  body.SetGravityScale(0);
  GameObject& child = world.CreateObject("child", &parent.transform());
  child.transform().SetLocalPosition({2, 0, 0});
  CircleCollider2D& circle = child.AddComponent<CircleCollider2D>(0.5f);
  // The child has no Rigidbody2D of its own, so its collider attaches to the one on its parent.
  EXPECT_EQ(circle.attachedRigidbody(), &body);
  EXPECT_NE(physics.OverlapPoint({2, 0}), nullptr);
  body.SetRotation(90);  // the child swings round to (0, 2)
  Steps(1);
  EXPECT_NE(physics.OverlapPoint({0, 2}), nullptr);
  EXPECT_EQ(physics.OverlapPoint({2, 0}), nullptr);
  // Moving the child on its body moves the shape on the body.
  child.transform().SetLocalPosition({3, 0, 0});
  Steps(1);
  // The child's local place turns with the body: (3, 0) rotated by 90 degrees is (0, 3).
  EXPECT_NE(physics.OverlapPoint({0, 3}), nullptr);
}

TEST_F(PhysicsBodies, TheObjectsScaleScalesTheShapes) {
  GameObject& object = world.CreateObject("scaled");
  object.transform().SetLocalScale({2, 3, 1});
  BoxCollider2D& box = object.AddComponent<BoxCollider2D>(Vec2{1, 1});
  // Half the size times the scale: 1 * 2 / 2 = 1 across and 1 * 3 / 2 = 1.5 up. The two points
  // probe just inside and just outside that box.
  EXPECT_NEAR(box.bounds().extents.x, 1.0f, 1e-6f);
  EXPECT_NEAR(box.bounds().extents.y, 1.5f, 1e-6f);
  EXPECT_NE(physics.OverlapPoint({0.9f, 1.4f}), nullptr);
  EXPECT_EQ(physics.OverlapPoint({1.1f, 0}), nullptr);
  // A circle takes the larger scale; a later scale change rebuilds the shape.
  GameObject& ball = world.CreateObject("ball");
  ball.transform().SetPosition(Vec2{10, 0});
  ball.AddComponent<CircleCollider2D>(0.5f);
  ball.transform().SetLocalScale({1, 4, 1});
  Steps(1);
  // The radius is 0.5 * 4 = 2 in both directions although x is not scaled, so the circle round
  // (10, 0) ends at x = 12.
  EXPECT_NE(physics.OverlapPoint({11.9f, 0}), nullptr);
  EXPECT_EQ(physics.OverlapPoint({12.1f, 0}), nullptr);
}

TEST_F(PhysicsBodies, AClonedBodyIsItsOwn) {
  Rigidbody2D& original = Body("original", {0, 5});
  original.SetMass(7);
  original.SetGravityScale(0.25f);
  GameObject& clone = world.Instantiate(original.gameObject(), Vec3{3, 5, 0}, 0);
  Rigidbody2D* copy = clone.GetComponent<Rigidbody2D>();
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(PhysicsInternals::Body(*copy), nullptr);
  EXPECT_NE(PhysicsInternals::Body(*copy), PhysicsInternals::Body(original));
  EXPECT_FLOAT_EQ(copy->mass(), 7);
  EXPECT_FLOAT_EQ(copy->gravityScale(), 0.25f);
  EXPECT_EQ(copy->position(), (Vec2{3, 5}));
  BoxCollider2D* copyBox = clone.GetComponent<BoxCollider2D>();
  ASSERT_NE(copyBox, nullptr);
  EXPECT_EQ(copyBox->attachedRigidbody(), copy);
  // With the original gone the copy must still fall, which it could not do if the two shared a
  // Box2D body.
  world.Destroy(original.gameObject());
  test::RunFrames(world, 1, 0);
  Steps(10);
  EXPECT_LT(copy->position().y, 5);
}

// A template only stores settings: there is no Box2D body and nothing for a query to find. The
// body comes into being with the clone and takes its type from the stored settings.
TEST_F(PhysicsBodies, TemplatesKeepSettingsWithoutBodies) {
  GameObject& piece = world.CreateTemplate("piece");
  Rigidbody2D& body = piece.AddComponent<Rigidbody2D>();
  piece.AddComponent<BoxCollider2D>(Vec2{1, 1});
  body.SetKinematic(true);
  body.SetMass(3);
  EXPECT_EQ(PhysicsInternals::Body(body), nullptr);
  EXPECT_EQ(physics.OverlapPoint({0, 0}), nullptr);
  GameObject& clone = world.Instantiate(piece, Vec3{0, 0, 0}, 0);
  Rigidbody2D* live = clone.GetComponent<Rigidbody2D>();
  ASSERT_NE(PhysicsInternals::Body(*live), nullptr);
  EXPECT_TRUE(live->isKinematic());
  EXPECT_EQ(PhysicsInternals::Body(*live)->GetType(), b2_kinematicBody);
  EXPECT_NE(physics.OverlapPoint({0, 0}), nullptr);
}

TEST_F(PhysicsBodies, AnInactiveObjectLeavesTheSimulation) {
  Rigidbody2D& body = Body("sleeper", {0, 0});
  body.SetGravityScale(0);
  body.gameObject().SetActive(false);
  EXPECT_EQ(physics.OverlapPoint({0, 0}), nullptr);
  EXPECT_FALSE(body.IsAwake());
  // Moved while it is out of the simulation. Switching the object on has to place the body here at
  // once, as no step runs before the queries.
  body.gameObject().transform().SetPosition(Vec2{2, 0});
  body.gameObject().SetActive(true);
  EXPECT_NE(physics.OverlapPoint({2, 0}), nullptr);
  EXPECT_EQ(physics.OverlapPoint({0, 0}), nullptr);
}

TEST_F(PhysicsBodies, PuttingATransformBackWhereTheBodyIsIsNoMove) {
  Floor();
  Rigidbody2D& body = Body("resting", {0, 0.5f});
  // Tilted, the box tips over and settles at an angle that is no round number. This makes the
  // comparison below meet a value that passed between degrees and radians.
  body.SetRotation(33.3f);
  int steps = 0;
  while (body.IsAwake() && steps++ < 500) Steps(1);
  ASSERT_TRUE(body.IsSleeping());
  // Game code sets the place it reads (as a sweep test that moves the object and back does).
  Transform& transform = body.transform();
  Vec3 place = transform.position();
  float turn = transform.rotation();
  // Only the place the transform has at the next step counts. The detour to (5, 5) lies between
  // two steps, so the sync does not get to see it.
  transform.SetPosition(Vec3{5, 5, 0});
  transform.SetPosition(place);
  transform.SetRotation(turn);
  Steps(1);
  EXPECT_TRUE(body.IsSleeping());
}

TEST_F(PhysicsBodies, ReloadingASceneLeavesNoBodiesBehind) {
  world.AddScene({"pile", [](World& scene) {
                    GameObject& floor = scene.CreateObject("floor");
                    floor.AddComponent<BoxCollider2D>(Vec2{10, 1});
                    for (int index = 0; index < 5; ++index) {
                      GameObject& crate = scene.CreateObject("crate");
                      crate.transform().SetPosition(Vec2{0, 1.0f + index});
                      crate.AddComponent<Rigidbody2D>();
                      crate.AddComponent<CircleCollider2D>(0.3f);
                    }
                  }});
  world.LoadSceneNow(0);
  test::RunFrames(world, 30, STEP);
  // One body for the floor and one for each of the five crates. A reload that left the old ones in
  // place would count 12.
  EXPECT_EQ(PhysicsInternals::Box2D(physics).GetBodyCount(), 6);
  world.LoadSceneNow(0);
  test::RunFrames(world, 30, STEP);
  EXPECT_EQ(PhysicsInternals::Box2D(physics).GetBodyCount(), 6);
  EXPECT_EQ(physics.OverlapBoxAll({0, 0}, {20, 20}, 0).size(), 6u);
}

TEST_F(PhysicsBodies, TheSameSceneRunsTheSameWay) {
  // Two worlds built alike end bit for bit alike.
  auto run = [](std::vector<Vec2>& places, std::vector<float>& turns) {
    World other;
    PhysicsWorld& otherPhysics = other.AddSystem(std::make_unique<PhysicsWorld>(other));
    GameObject& floor = other.CreateObject("floor");
    floor.transform().SetPosition(Vec2{0, -0.5f});
    floor.AddComponent<BoxCollider2D>(Vec2{3, 1});
    std::vector<Rigidbody2D*> bodies;
    for (int index = 0; index < 12; ++index) {
      GameObject& piece = other.CreateObject("piece");
      // Two rows of six: index 7 is column 1 of row 1, at (-0.49, 0.9). The columns are only 0.11
      // apart, so pieces touch from the start, and the many contacts would show any change in the
      // order they are solved in.
      piece.transform().SetPosition(
          Vec2{-0.6f + 0.11f * static_cast<float>(index % 6), 0.5f + 0.4f * static_cast<float>(index / 6)});
      piece.transform().SetRotation(static_cast<float>(index * 17));
      bodies.push_back(&piece.AddComponent<Rigidbody2D>());
      if (index % 2) {
        piece.AddComponent<CircleCollider2D>(0.12f);
      } else {
        piece.AddComponent<BoxCollider2D>(Vec2{0.25f, 0.15f});
      }
    }
    for (int step = 0; step < 200; ++step) otherPhysics.PhysicsStep(STEP);
    for (Rigidbody2D* body : bodies) {
      places.push_back(body->position());
      turns.push_back(body->rotation());
    }
  };
  std::vector<Vec2> firstPlaces, secondPlaces;
  std::vector<float> firstTurns, secondTurns;
  run(firstPlaces, firstTurns);
  run(secondPlaces, secondTurns);
  // Exact equality on purpose. A tolerance would hide small differences, and these grow with every
  // further step.
  EXPECT_EQ(firstPlaces, secondPlaces);
  EXPECT_EQ(firstTurns, secondTurns);
}

TEST_F(PhysicsBodies, WithoutAPhysicsWorldComponentsStillWork) {
  World bare;
  GameObject& object = bare.CreateObject("bare");
  Rigidbody2D& body = object.AddComponent<Rigidbody2D>();
  BoxCollider2D& box = object.AddComponent<BoxCollider2D>(Vec2{2, 2});
  EXPECT_EQ(PhysicsInternals::Body(body), nullptr);
  body.SetMass(4);
  EXPECT_FLOAT_EQ(body.mass(), 4);
  // With no physics world there is no step to carry out the move, so it goes to the transform at
  // once.
  body.MovePosition({1, 2});
  EXPECT_EQ(object.transform().position().xy(), (Vec2{1, 2}));
  EXPECT_NEAR(box.bounds().center.x, 1, 1e-6f);
  EXPECT_NEAR(box.bounds().extents.x, 1, 1e-6f);
  // False although the point is the centre of the box: bounds are worked out from the component
  // alone, but an overlap test needs a Box2D shape.
  EXPECT_FALSE(box.OverlapPoint({1, 2}));
}

}  // namespace
}  // namespace bq

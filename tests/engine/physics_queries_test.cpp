// Physics queries: ray casts (nearest first, layer masks, starting inside), box overlaps with an
// angle, circle overlaps and casts (distance 0 included), point tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/World.h"
#include "engine/physics/Physics.h"

namespace bq {
namespace {

class PhysicsQueries : public ::testing::Test {
 protected:
  // The transform is set before the collider is added, and most tests here query without running a
  // step first, so a new collider has to be visible at its place at once. Rotation is in degrees.
  GameObject& Box(const std::string& name, Vec2 position, Vec2 size, int layer = 0, float rotation = 0) {
    GameObject& object = world.CreateObject(name);
    object.SetLayer(layer);
    object.transform().SetPosition(position);
    object.transform().SetRotation(rotation);
    object.AddComponent<BoxCollider2D>(size);
    return object;
  }
  // Keeps the order of the hits, because nearest first is part of what the tests check. The
  // overload for colliders sorts instead, so those tests do not depend on the order of an overlap
  // result.
  static std::vector<std::string> Names(const std::vector<RaycastHit2D>& hits) {
    std::vector<std::string> names;
    for (const auto& hit : hits) names.push_back(hit.collider->gameObject().name());
    return names;
  }
  static std::vector<std::string> Names(const std::vector<Collider2D*>& colliders) {
    std::vector<std::string> names;
    for (Collider2D* collider : colliders) names.push_back(collider->gameObject().name());
    std::sort(names.begin(), names.end());
    return names;
  }

  World world;
  PhysicsWorld& physics = world.AddSystem(std::make_unique<PhysicsWorld>(world));
};

// Along the ray the left faces are at x = 1.5, 3.5 and 5.5. The box behind the origin shares layer
// 6 with two expected ones, so the direction alone has to keep it out.
TEST_F(PhysicsQueries, RaycastAllListsHitsNearestFirstWithinTheMask) {
  // Created far to near, so creation order cannot pass for distance order.
  Box("far", {6, 0}, {1, 1}, 6);
  Box("middle", {4, 0}, {1, 1}, 7);
  Box("near", {2, 0}, {1, 1}, 6);
  Box("behind", {-3, 0}, {1, 1}, 6);

  struct Case {
    int mask;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {ALL_LAYERS, {"near", "middle", "far"}},
      {1 << 6, {"near", "far"}},
      {1 << 7, {"middle"}},
      {1 << 0, {}},
  };
  for (const Case& test : cases) {
    std::vector<RaycastHit2D> hits = physics.RaycastAll({0, 0}, {1, 0}, 10, test.mask);
    EXPECT_EQ(Names(hits), test.expected) << "mask " << test.mask;
    // Starts at 1 so that an empty or single result makes no comparison. Equal distances would
    // fail too.
    for (std::size_t index = 1; index < hits.size(); ++index) EXPECT_LT(hits[index - 1].distance, hits[index].distance);
  }

  // With a direction of length 2 the distances still come out in world units: the near face at 1.5
  // on a ray of length 10 gives the fraction 0.15.
  std::vector<RaycastHit2D> all = physics.RaycastAll({0, 0}, {2, 0}, 10);  // direction need not be unit length
  ASSERT_EQ(all.size(), 3u);
  EXPECT_NEAR(all[0].distance, 1.5f, 1e-4f);
  EXPECT_NEAR(all[0].point.x, 1.5f, 1e-4f);
  EXPECT_NEAR(all[0].normal.x, -1.0f, 1e-4f);
  EXPECT_NEAR(all[0].fraction, 0.15f, 1e-4f);
  EXPECT_NEAR(all[2].distance, 5.5f, 1e-4f);
  // Too short to reach the far box.
  EXPECT_EQ(Names(physics.RaycastAll({0, 0}, {1, 0}, 5)), (std::vector<std::string>{"near", "middle"}));
}

TEST_F(PhysicsQueries, RaycastReturnsTheNearestHitOfTheMask) {
  Box("near", {2, 0}, {1, 1}, 3);
  Box("far", {5, 0}, {1, 1}, 6);
  RaycastHit2D any = physics.Raycast({0, 0}, {1, 0});
  ASSERT_TRUE(any);
  EXPECT_EQ(any.collider->gameObject().name(), "near");
  // The nearer box is on layer 3, so it must not block the ray: the hit is the far box's left
  // face, 5 - 0.5 = 4.5.
  RaycastHit2D sixOnly = physics.Raycast({0, 0}, {1, 0}, INFINITY, 1 << 6);
  ASSERT_TRUE(sixOnly);
  EXPECT_EQ(sixOnly.collider->gameObject().name(), "far");
  EXPECT_NEAR(sixOnly.distance, 4.5f, 1e-4f);
  EXPECT_FALSE(physics.Raycast({0, 0}, {1, 0}, INFINITY, 1 << 5));
  EXPECT_FALSE(physics.Raycast({0, 0}, {-1, 0}));
  // A zero direction points nowhere and yields no hit.
  EXPECT_FALSE(physics.Raycast({0, 0}, {0, 0}));
}

// Box2D's own ray cast reports no hit on a polygon that contains the starting point, so this hit
// has to be supplied separately, and it must come before the box ahead.
TEST_F(PhysicsQueries, RayStartingInsideAColliderHitsItAtDistanceZero) {
  Box("around", {0, 0}, {2, 2});
  Box("ahead", {4, 0}, {1, 1});
  std::vector<RaycastHit2D> hits = physics.RaycastAll({0, 0}, {1, 0}, 10);
  ASSERT_EQ(Names(hits), (std::vector<std::string>{"around", "ahead"}));
  // Compared exactly, without a tolerance: the distance is zero and the point is the ray's own
  // origin.
  EXPECT_EQ(hits[0].distance, 0.0f);
  EXPECT_EQ(hits[0].point, (Vec2{0, 0}));
  RaycastHit2D first = physics.Raycast({0, 0}, {1, 0}, 10);
  ASSERT_TRUE(first);
  EXPECT_EQ(first.collider->gameObject().name(), "around");
}

// Triggers count as hits like solid colliders. A hit's rigidbody is null for the static zone and
// the crate's own body for the circle, whose near side is at 6 - 0.5 = 5.5.
TEST_F(PhysicsQueries, QueriesSeeTriggersAndReportTheirBody) {
  GameObject& zone = Box("zone", {3, 0}, {1, 1});
  zone.GetComponent<BoxCollider2D>()->SetTrigger(true);
  GameObject& crate = world.CreateObject("crate");
  crate.transform().SetPosition(Vec2{6, 0});
  Rigidbody2D& body = crate.AddComponent<Rigidbody2D>();
  body.SetGravityScale(0);
  crate.AddComponent<CircleCollider2D>(0.5f);

  std::vector<RaycastHit2D> hits = physics.RaycastAll({0, 0}, {1, 0}, 10);
  ASSERT_EQ(Names(hits), (std::vector<std::string>{"zone", "crate"}));
  EXPECT_EQ(hits[0].rigidbody, nullptr);
  EXPECT_EQ(hits[1].rigidbody, &body);
  EXPECT_NEAR(hits[1].distance, 5.5f, 1e-4f);
  EXPECT_NE(physics.OverlapBox({3, 0}, {0.2f, 0.2f}, 0), nullptr);
}

TEST_F(PhysicsQueries, BoxOverlapTurnsByTheAngle) {
  // A thin probe (2 x 0.1) at the origin and a small block above it.
  Box("block", {0, 0.6f}, {0.2f, 0.2f}, 6);
  struct Case {
    float angle;
    bool hits;
  };
  // The block spans y 0.5 to 0.7 close to x = 0. Lying flat, the probe reaches y = 0.05; upright
  // it reaches y = 1 and hits. At 45 degrees it passes well below the block. The pair 270 and -90
  // checks that equivalent angles agree.
  const Case cases[] = {{0, false}, {45, false}, {90, true}, {180, false}, {270, true}, {-90, true}};
  for (const Case& test : cases) {
    Collider2D* found = physics.OverlapBox({0, 0}, {2, 0.1f}, test.angle, 1 << 6);
    EXPECT_EQ(found != nullptr, test.hits) << "angle " << test.angle;
    EXPECT_EQ(physics.OverlapBoxAll({0, 0}, {2, 0.1f}, test.angle, 1 << 6).size(), test.hits ? 1u : 0u)
        << "angle " << test.angle;
  }
  // The mask hides the block whatever the angle.
  EXPECT_EQ(physics.OverlapBox({0, 0}, {2, 0.1f}, 90, 1 << 5), nullptr);
}

TEST_F(PhysicsQueries, BoxOverlapSeesATurnedColliderAsItIsPlaced) {
  // A long bar turned 90 degrees stands upright at x = 1.
  Box("bar", {1, 0}, {3, 0.2f}, 0, 90);
  // Upright, the bar spans x 0.9 to 1.1 and y -1.5 to 1.5, so this probe is inside it. The next
  // one, at x = 2.2, would hit only if the rotation were ignored, because the flat bar would reach
  // x = 2.5.
  EXPECT_NE(physics.OverlapBox({1, 1.2f}, {0.1f, 0.1f}, 0), nullptr);
  EXPECT_EQ(physics.OverlapBox({2.2f, 0}, {0.1f, 0.1f}, 0), nullptr);
}

TEST_F(PhysicsQueries, BoxOverlapCountsTouchingButNoGap) {
  // The query tests the shapes as given: no collision skin around them.
  GameObject& ball = world.CreateObject("ball");
  ball.transform().SetPosition(Vec2{1, 0});
  ball.AddComponent<CircleCollider2D>(0.5f);  // leftmost point x = 0.5
  Box("box", {1, 3}, {1, 1});                 // left face x = 0.5
  struct Case {
    float rightEdge;
    bool found;
  };
  // A gap of 0.001 must already miss, while an edge at exactly 0.5 counts as touching. Box2D gives
  // polygons a thin skin for collisions, and a test that included it would find the box at 0.499.
  const Case cases[] = {{0.5f, true}, {0.49f, false}, {0.499f, false}, {0.52f, true}};
  for (const Case& test : cases) {
    for (float y : {0.0f, 3.0f}) {
      // The probe is 0.5 wide, so its centre is 0.25 left of the wanted right edge. The y picks
      // the target: 0 for the ball, 3 for the box.
      Vec2 center{test.rightEdge - 0.25f, y};
      EXPECT_EQ(physics.OverlapBox(center, {0.5f, 0.5f}, 0) != nullptr, test.found)
          << "edge " << test.rightEdge << " y " << y;
    }
  }
}

TEST_F(PhysicsQueries, BoxOverlapAllListsEveryColliderOnce) {
  Box("a", {0, 0}, {1, 1}, 6);
  Box("b", {1, 0}, {1, 1}, 6);
  Box("c", {5, 0}, {1, 1}, 6);
  GameObject& shape = world.CreateObject("two-piece");
  shape.SetLayer(6);
  shape.AddComponent<PolygonCollider2D>(
      std::vector<std::vector<Vec2>>{{{-0.2f, -0.2f}, {0.2f, -0.2f}, {0.2f, 0.2f}, {-0.2f, 0.2f}},
                                     {{0.3f, -0.2f}, {0.7f, -0.2f}, {0.7f, 0.2f}, {0.3f, 0.2f}}});
  // The probe covers x 0 to 1. It meets both pieces of the polygon, which is still listed once,
  // and stays clear of "c", whose left face is at x = 4.5.
  EXPECT_EQ(Names(physics.OverlapBoxAll({0.5f, 0}, {1, 1}, 0)), (std::vector<std::string>{"a", "b", "two-piece"}));
  EXPECT_EQ(Names(physics.OverlapBoxAll({0.5f, 0}, {1, 1}, 0, 1 << 2)), std::vector<std::string>{});
  EXPECT_EQ(physics.OverlapBox({0.5f, 0}, {0, 1}, 0), nullptr);  // no area: nothing
}

TEST_F(PhysicsQueries, OverlapsLeaveDestroyedCollidersOut) {
  GameObject& doomed = Box("doomed", {0, 0}, {1, 1});
  // Shows that the box can be found before it is destroyed, so the null results below are due to
  // Destroy.
  ASSERT_NE(physics.OverlapBox({0, 0}, {0.5f, 0.5f}, 0), nullptr);
  world.Destroy(doomed);  // removal is deferred; queries stop seeing it at once
  EXPECT_EQ(physics.OverlapBox({0, 0}, {0.5f, 0.5f}, 0), nullptr);
  EXPECT_FALSE(physics.Raycast({-3, 0}, {1, 0}));
}

TEST_F(PhysicsQueries, CircleAndPointOverlaps) {
  Box("box", {0, 0}, {1, 1}, 6);
  GameObject& ball = world.CreateObject("ball");
  ball.transform().SetPosition(Vec2{3, 0});
  ball.AddComponent<CircleCollider2D>(0.5f);

  // The box's right face is at x = 0.5, 0.7 away from the centre: radius 0.75 reaches it and 0.65
  // does not. The ball starts at x = 2.5, out of reach of both.
  EXPECT_NE(physics.OverlapCircle({1.2f, 0}, 0.75f), nullptr);
  EXPECT_EQ(physics.OverlapCircle({1.2f, 0}, 0.65f), nullptr);
  EXPECT_EQ(physics.OverlapCircle({1.2f, 0}, 0.75f, 1 << 0), nullptr);  // the box is on layer 6
  // From x = 1.5 both the box and the ball are 1.0 away, so a radius of 1.1 takes in both.
  EXPECT_EQ(Names(physics.OverlapCircleAll({1.5f, 0}, 1.1f)), (std::vector<std::string>{"ball", "box"}));
  EXPECT_EQ(Names(physics.OverlapPointAll({3.4f, 0})), std::vector<std::string>{"ball"});
  EXPECT_EQ(physics.OverlapPoint({3.6f, 0}), nullptr);
  EXPECT_NE(physics.OverlapPoint({0.45f, 0.45f}, 1 << 6), nullptr);
  EXPECT_EQ(physics.OverlapPoint({0.45f, 0.45f}, 1 << 5), nullptr);
}

TEST_F(PhysicsQueries, CircleCastWithDistanceZeroFindsOnlyWhatOverlapsTheCircle) {
  Box("below", {0, -5}, {4, 1}, 6);  // in the cast's direction, far away
  EXPECT_FALSE(physics.CircleCast({0, 0}, 0.5f, {0, -1}, 0, 1 << 6));
  // The same cast with a length finds the box, so the miss above comes from the zero distance and
  // not from the mask or the placement.
  ASSERT_TRUE(physics.CircleCast({0, 0}, 0.5f, {0, -1}, 10, 1 << 6));

  Box("beside", {0.9f, 0}, {0.6f, 0.6f}, 6);  // spans x 0.6 .. 1.2
  // The box begins at x = 0.6: a radius of 0.5 leaves a gap, and 0.7 overlaps it. Such a hit
  // reports distance 0, as a ray starting inside a collider does.
  EXPECT_FALSE(physics.CircleCast({0, 0}, 0.5f, {0, -1}, 0, 1 << 6));
  RaycastHit2D touching = physics.CircleCast({0, 0}, 0.7f, {0, -1}, 0, 1 << 6);
  ASSERT_TRUE(touching);
  EXPECT_EQ(touching.collider->gameObject().name(), "beside");
  EXPECT_EQ(touching.distance, 0.0f);
  EXPECT_FALSE(physics.CircleCast({0, 0}, 0.7f, {0, -1}, 0, 1 << 3));
}

TEST_F(PhysicsQueries, CircleCastStopsWhereTheCircleMeetsTheFirstCollider) {
  Box("floor", {0, -2}, {6, 1}, 6);        // top face at y = -1.5
  Box("ledge", {0, -1}, {0.4f, 0.2f}, 7);  // top face at y = -0.9
  // The ledge is in the way but on layer 7, so the mask lets the circle pass it. The bottom starts
  // at y = 0.5 and travels 2.0 to the floor's top.
  RaycastHit2D hit = physics.CircleCast({0, 1}, 0.5f, {0, -1}, 10, 1 << 6);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit.collider->gameObject().name(), "floor");
  EXPECT_NEAR(hit.distance, 2.0f, 0.01f);  // the circle's bottom reaches y = -1.5
  // The centroid is the circle's centre at the moment of contact, one radius above the point where
  // it touches.
  EXPECT_NEAR(hit.centroid.y, -1.0f, 0.01f);
  EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
  EXPECT_NEAR(hit.point.y, -1.5f, 0.01f);

  std::vector<RaycastHit2D> all = physics.CircleCastAll({0, 1}, 0.5f, {0, -1}, 10);
  // Without a mask the ledge comes first, after 1.4 units of travel against the floor's 2.0.
  EXPECT_EQ(Names(all), (std::vector<std::string>{"ledge", "floor"}));
  EXPECT_EQ(physics.CircleCast({0, 1}, 0.5f, {0, -1}, 10).collider->gameObject().name(), "ledge");
  EXPECT_FALSE(physics.CircleCast({0, 1}, 0.5f, {0, -1}, 1.0f, 1 << 6));  // too short
}

TEST_F(PhysicsQueries, QueriesFollowBodiesAsTheyMove) {
  GameObject& faller = world.CreateObject("faller");
  faller.transform().SetPosition(Vec2{0, 0});
  faller.AddComponent<Rigidbody2D>();
  faller.AddComponent<BoxCollider2D>(Vec2{0.5f, 0.5f});
  ASSERT_NE(physics.OverlapPoint({0, 0}), nullptr);
  for (int step = 0; step < 50; ++step) physics.PhysicsStep(0.02f);  // about 4.9 units down
  EXPECT_EQ(physics.OverlapPoint({0, 0}), nullptr);
  Vec2 now = faller.transform().position().xy();
  EXPECT_LT(now.y, -4.0f);
  // Queries at the position the transform reports, so the test fails if the transform and the
  // Box2D shape drift apart during the steps.
  EXPECT_NE(physics.OverlapPoint(now), nullptr);
}

}  // namespace
}  // namespace bq

// Collider shapes: convex splitting of polygon paths, rejected paths, bounds, rebuilding on size
// and offset changes, rounded boxes.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/World.h"
#include "engine/physics/ConvexSplit.h"
#include "engine/physics/Physics.h"
#include "engine/physics/internal/PhysicsInternals.h"

namespace bq {
namespace {

// Checks the way from a collider's settings to the shapes in Box2D. The ConvexSplit tests call the
// splitter directly and judge its pieces by number, convexity and area; the PhysicsColliders tests
// go through components and then probe the world with point, box, circle and ray queries. A shape
// that cannot be built shows as an error line in the log, which the fixture collects. Area is
// signed: a unit square gives 1 when its corners run counter-clockwise and -1 the other way, so
// the sign also tests the winding.
double Area(const std::vector<Vec2>& polygon) {
  double area = 0;
  for (std::size_t index = 0; index < polygon.size(); ++index) {
    Vec2 a = polygon[index];
    Vec2 b = polygon[(index + 1) % polygon.size()];
    area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return area / 2;
}

// Starts at (radius, 0) and runs counter-clockwise. With 20 corners the shape is convex but still
// over the limit of eight, so it has to be split for its corner count alone.
std::vector<Vec2> RegularPolygon(int corners, float radius) {
  std::vector<Vec2> points;
  for (int index = 0; index < corners; ++index) {
    float angle = 2 * PI * static_cast<float>(index) / static_cast<float>(corners);
    points.push_back({radius * std::cos(angle), radius * std::sin(angle)});
  }
  return points;
}

TEST(ConvexSplit, SplitsIntoConvexPiecesOfAtMostEightCornersThatCoverThePath) {
  struct Case {
    const char* name;
    std::vector<Vec2> path;
    std::size_t expectedPieces;  // 0: more than one, exact count not fixed
  };
  const std::vector<Vec2> lShape{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  // The same outline walked backwards, with an area of -3 instead of 3. Its pieces have to come
  // out counter-clockwise all the same.
  std::vector<Vec2> clockwiseL(lShape.rbegin(), lShape.rend());
  const Case cases[] = {
      {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1},
      {"square with a collinear and a repeated corner", {{0, 0}, {0.5f, 0}, {1, 0}, {1, 1}, {1, 1}, {0, 1}}, 1},
      {"octagon", RegularPolygon(8, 1), 1},
      {"L shape", lShape, 2},
      {"clockwise L shape", clockwiseL, 2},
      {"20-gon", RegularPolygon(20, 1), 0},
      {"star", {{0, 1}, {0.2f, 0.2f}, {1, 0}, {0.2f, -0.2f}, {0, -1}, {-0.2f, -0.2f}, {-1, 0}, {-0.2f, 0.2f}}, 0},
  };
  for (const Case& test : cases) {
    ConvexSplitResult result = SplitIntoConvex(test.path, 8);
    ASSERT_TRUE(result.error.empty()) << test.name << ": " << result.error;
    if (test.expectedPieces) {
      EXPECT_EQ(result.pieces.size(), test.expectedPieces) << test.name;
    } else {
      EXPECT_GT(result.pieces.size(), 1u) << test.name;
    }
    double total = 0;
    for (const auto& piece : result.pieces) {
      EXPECT_GE(piece.size(), 3u) << test.name;
      EXPECT_LE(piece.size(), 8u) << test.name;
      EXPECT_TRUE(IsConvex(piece)) << test.name;
      EXPECT_GT(Area(piece), 0) << test.name << ": pieces are counter-clockwise";
      total += Area(piece);
    }
    // The areas of the pieces must add up to that of the path: a gap makes the sum too small, an
    // overlap too large. For the L shape it is 3.
    EXPECT_NEAR(total, std::abs(Area(test.path)), 1e-5) << test.name;
  }
}

TEST(ConvexSplit, RejectsPathsThatCannotBeShapes) {
  struct Case {
    const char* name;
    std::vector<Vec2> path;
  };
  const Case cases[] = {
      {"bow tie", {{0, 0}, {1, 1}, {1, 0}, {0, 1}}}, {"two points", {{0, 0}, {1, 0}}},
      {"a line", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},  {"one point repeated", {{1, 1}, {1, 1}, {1, 1}}},
      {"not a number", {{0, 0}, {1, 0}, {NAN, 1}}},
  };
  for (const Case& test : cases) {
    ConvexSplitResult result = SplitIntoConvex(test.path, 8);
    EXPECT_FALSE(result.error.empty()) << test.name;
    // An error comes with no pieces at all, so a rejected path cannot leave half a shape behind.
    EXPECT_TRUE(result.pieces.empty()) << test.name;
  }
}

// Collects the error lines logged during a test. The sink holds a pointer to the fixture, so
// TearDown has to take it off before the members are destroyed.
class PhysicsColliders : public ::testing::Test {
 protected:
  void SetUp() override { Log::SetSink(&PhysicsColliders::Capture, this); }
  void TearDown() override { Log::SetSink(nullptr, nullptr); }
  static void Capture(void* context, bool isError, std::string_view text) {
    // Other lines are skipped, so a test can count errors exactly. The text is copied, as the view
    // is only good during the call.
    if (isError) static_cast<PhysicsColliders*>(context)->errors.emplace_back(text);
  }

  World world;
  PhysicsWorld& physics = world.AddSystem(std::make_unique<PhysicsWorld>(world));
  std::vector<std::string> errors;
};

TEST_F(PhysicsColliders, APolygonWithoutPathsIsAUnitBox) {
  GameObject& object = world.CreateObject("plain");
  PolygonCollider2D& polygon = object.AddComponent<PolygonCollider2D>();
  // The unit box is a stand-by shape: the component still reports no paths of its own.
  EXPECT_EQ(polygon.pathCount(), 0);
  Bounds bounds = polygon.bounds();
  EXPECT_FLOAT_EQ(bounds.extents.x, 0.5f);
  EXPECT_FLOAT_EQ(bounds.extents.y, 0.5f);
  EXPECT_NE(physics.OverlapPoint({0.45f, -0.45f}), nullptr);
  EXPECT_EQ(physics.OverlapPoint({0.55f, 0}), nullptr);
}

TEST_F(PhysicsColliders, AConcavePathIsSplitAndKeepsItsNotch) {
  GameObject& object = world.CreateObject("ell");
  object.AddComponent<PolygonCollider2D>(
      std::vector<std::vector<Vec2>>{{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}});
  EXPECT_TRUE(errors.empty());
  PolygonCollider2D& polygon = *object.GetComponent<PolygonCollider2D>();
  EXPECT_EQ(PhysicsInternals::Fixtures(polygon).size(), 2u);
  EXPECT_NE(physics.OverlapPoint({1.5f, 0.5f}), nullptr);
  EXPECT_NE(physics.OverlapPoint({0.5f, 1.5f}), nullptr);
  EXPECT_EQ(physics.OverlapPoint({1.5f, 1.5f}), nullptr);  // the notch
  // A convex hull would close the notch with a line from (2, 1) to (1, 2). This box reaches inside
  // that line, so it would hit a hull but misses the two real pieces.
  EXPECT_EQ(physics.OverlapBox({1.6f, 1.6f}, {0.5f, 0.5f}, 0), nullptr);
  Bounds bounds = polygon.bounds();
  EXPECT_FLOAT_EQ(bounds.center.x, 1);
  EXPECT_FLOAT_EQ(bounds.extents.y, 1);
}

TEST_F(PhysicsColliders, ACrossingPathIsLeftOutWithAnErrorLine) {
  GameObject& object = world.CreateObject("knot");
  PolygonCollider2D& polygon = object.AddComponent<PolygonCollider2D>(
      std::vector<std::vector<Vec2>>{{{0, 0}, {1, 1}, {1, 0}, {0, 1}},    // crosses itself
                                     {{3, 0}, {4, 0}, {4, 1}, {3, 1}}});  // fine
  // One line for one bad path, naming the component, the object, the index of the path and the
  // reason. The other path is still built and gives the single fixture counted below.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("PolygonCollider2D"), std::string::npos);
  EXPECT_NE(errors[0].find("knot"), std::string::npos);
  EXPECT_NE(errors[0].find("path 0"), std::string::npos);
  EXPECT_NE(errors[0].find("crosses itself"), std::string::npos);
  EXPECT_EQ(PhysicsInternals::Fixtures(polygon).size(), 1u);
  EXPECT_EQ(physics.OverlapPoint({0.5f, 0.2f}), nullptr);
  EXPECT_NE(physics.OverlapPoint({3.5f, 0.5f}), nullptr);
  // Replacing the bad path fixes the shape.
  polygon.SetPath(0, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  EXPECT_EQ(PhysicsInternals::Fixtures(polygon).size(), 2u);
  EXPECT_NE(physics.OverlapPoint({0.5f, 0.2f}), nullptr);
  // The repair logs nothing new: the count is still that of the first error.
  EXPECT_EQ(errors.size(), 1u);
}

TEST_F(PhysicsColliders, BoundsAreTheWorldBoxOfTheShapeAsPlaced) {
  GameObject& object = world.CreateObject("box");
  object.transform().SetPosition(Vec2{2, 3});
  BoxCollider2D& box = object.AddComponent<BoxCollider2D>(Vec2{2, 1});
  box.SetOffset({1, 0});
  Bounds bounds = box.bounds();
  // Position plus offset, 2 + 1 = 3; the extents are half the size.
  EXPECT_FLOAT_EQ(bounds.center.x, 3);
  EXPECT_FLOAT_EQ(bounds.center.y, 3);
  EXPECT_FLOAT_EQ(bounds.extents.x, 1);
  EXPECT_FLOAT_EQ(bounds.extents.y, 0.5f);
  EXPECT_EQ(bounds.center.z, 0);
  object.transform().SetRotation(90);
  bounds = box.bounds();
  // The offset turns with the object: (1, 0) becomes (0, 1), which puts the centre at (2, 4), and
  // the extents swap. No step is needed for the bounds to follow the transform.
  EXPECT_NEAR(bounds.center.x, 2, 1e-5f);
  EXPECT_NEAR(bounds.center.y, 4, 1e-5f);
  EXPECT_NEAR(bounds.extents.x, 0.5f, 1e-5f);
  EXPECT_NEAR(bounds.extents.y, 1, 1e-5f);
  object.transform().SetRotation(45);
  // The bounds stay parallel to the axes, so at 45 degrees the half width is (1 + 0.5) *
  // sqrt(0.5), about 1.06.
  EXPECT_NEAR(box.bounds().extents.x, 1.5f * std::sqrt(0.5f), 1e-5f);

  GameObject& ball = world.CreateObject("ball");
  ball.transform().SetLocalScale({0.5f, 2, 1});
  CircleCollider2D& circle = ball.AddComponent<CircleCollider2D>(0.25f);
  // The larger scale counts for both axes: 0.25 * 2 = 0.5.
  EXPECT_FLOAT_EQ(circle.bounds().extents.x, 0.5f);
  EXPECT_FLOAT_EQ(circle.bounds().extents.y, 0.5f);
}

TEST_F(PhysicsColliders, SetSizeAndSetOffsetRebuildTheShape) {
  GameObject& object = world.CreateObject("wall");
  BoxCollider2D& box = object.AddComponent<BoxCollider2D>(Vec2{1, 1});
  // Kept to show that a new size changes the shape inside the same fixture, so pointers to the
  // fixture stay good across the change.
  b2Fixture* before = PhysicsInternals::Fixtures(box).at(0);
  box.SetSize({4, 1});
  EXPECT_EQ(PhysicsInternals::Fixtures(box).at(0), before);  // rebuilt in place
  EXPECT_NE(physics.OverlapPoint({1.9f, 0}), nullptr);
  EXPECT_FLOAT_EQ(box.bounds().extents.x, 2);
  box.SetOffset({0, 5});
  EXPECT_EQ(physics.OverlapPoint({1.9f, 0}), nullptr);
  EXPECT_NE(physics.OverlapPoint({1.9f, 5}), nullptr);
  // Broad-phase boxes moved with the shape: a ray along the new place finds it.
  RaycastHit2D hit = physics.Raycast({10, 5}, {-1, 0});
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit.point.x, 2, 1e-4f);
}

TEST_F(PhysicsColliders, ATooSmallShapeIsLeftOutWithAnErrorLine) {
  GameObject& object = world.CreateObject("sliver");
  // A height of 0 gives no area to build a shape from. The component stays without a fixture until
  // a usable size is set, and then gets one without being added again.
  BoxCollider2D& box = object.AddComponent<BoxCollider2D>(Vec2{1, 0});
  EXPECT_TRUE(PhysicsInternals::Fixtures(box).empty());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("sliver"), std::string::npos);
  box.SetSize({1, 0.5f});
  EXPECT_EQ(PhysicsInternals::Fixtures(box).size(), 1u);
}

TEST_F(PhysicsColliders, TheEdgeRadiusRoundsAndGrowsTheBox) {
  GameObject& object = world.CreateObject("rounded");
  BoxCollider2D& box = object.AddComponent<BoxCollider2D>(Vec2{1, 1});
  // The circle reaches from 0.6 to 0.8 and the plain box ends at 0.5. The radius of 0.25 moves
  // that edge to 0.75, into the circle.
  EXPECT_EQ(physics.OverlapCircle({0.7f, 0}, 0.1f), nullptr);
  box.SetEdgeRadius(0.25f);
  EXPECT_FLOAT_EQ(box.bounds().extents.x, 0.75f);
  EXPECT_NE(physics.OverlapCircle({0.7f, 0}, 0.1f), nullptr);
  EXPECT_EQ(physics.OverlapCircle({0.85f, 0.85f}, 0.1f), nullptr);  // the corner is round
  // A body resting on it sits higher by the radius.
  GameObject& crate = world.CreateObject("crate");
  crate.transform().SetPosition(Vec2{0, 2});
  crate.AddComponent<Rigidbody2D>();
  crate.AddComponent<CircleCollider2D>(0.25f);
  for (int step = 0; step < 150; ++step) physics.PhysicsStep(0.02f);
  // Half the box, its edge radius and the radius of the ball on top: 0.5 + 0.25 + 0.25 = 1.0.
  EXPECT_NEAR(crate.transform().position().y, 0.5f + 0.25f + 0.25f, 0.03f);
}

TEST_F(PhysicsColliders, ADisabledColliderIsOutOfTheWorld) {
  GameObject& object = world.CreateObject("switchable");
  BoxCollider2D& box = object.AddComponent<BoxCollider2D>(Vec2{1, 1});
  // Disabling removes the fixtures instead of marking them, and enabling makes them again; both
  // take effect without a step.
  box.SetEnabled(false);
  EXPECT_TRUE(PhysicsInternals::Fixtures(box).empty());
  EXPECT_EQ(physics.OverlapPoint({0, 0}), nullptr);
  box.SetEnabled(true);
  EXPECT_NE(physics.OverlapPoint({0, 0}), nullptr);
}

TEST_F(PhysicsColliders, FrictionDensityAndBouncinessReachTheFixtures) {
  GameObject& object = world.CreateObject("ball");
  Rigidbody2D& body = object.AddComponent<Rigidbody2D>();
  // Needed for the mass to follow the shape: density * PI * r * r gives PI for radius 1 at density
  // 1, and twice that at density 2.
  body.SetUseAutoMass(true);
  CircleCollider2D& circle = object.AddComponent<CircleCollider2D>(1.0f);
  EXPECT_NEAR(body.mass(), PI, 1e-4f);
  circle.SetDensity(2);
  EXPECT_NEAR(body.mass(), 2 * PI, 1e-4f);
  circle.SetFriction(0.9f);
  circle.SetBounciness(0.5f);
  EXPECT_FLOAT_EQ(PhysicsInternals::Fixtures(circle)[0]->GetFriction(), 0.9f);
  EXPECT_FLOAT_EQ(PhysicsInternals::Fixtures(circle)[0]->GetRestitution(), 0.5f);
  circle.SetTrigger(true);
  EXPECT_TRUE(PhysicsInternals::Fixtures(circle)[0]->IsSensor());
}

TEST_F(PhysicsColliders, ABouncyBallBouncesAndADullOneDoesNot) {
  GameObject& floor = world.CreateObject("floor");
  floor.transform().SetPosition(Vec2{0, -0.5f});
  floor.AddComponent<BoxCollider2D>(Vec2{20, 1});
  // Both balls fall from the same height and differ only in bounciness; at x = -3 and 3 they are
  // too far apart to touch.
  auto drop = [&](float x, float bounciness) -> GameObject& {
    GameObject& ball = world.CreateObject("ball");
    ball.transform().SetPosition(Vec2{x, 2});
    ball.AddComponent<Rigidbody2D>();
    ball.AddComponent<CircleCollider2D>(0.25f).SetBounciness(bounciness);
    return ball;
  };
  GameObject& bouncy = drop(-3, 0.9f);
  GameObject& dull = drop(3, 0);
  float bouncyHighest = 0;
  bool bouncyLanded = false;
  for (int step = 0; step < 100; ++step) {
    physics.PhysicsStep(0.02f);
    float y = bouncy.transform().position().y;
    // The ball rests at 0.25 and falls at most about 0.12 a step, so a band 0.15 deep cannot be
    // skipped between two steps. Heights count only after this landing, as the start at 2 would
    // otherwise pass for a bounce.
    if (y < 0.4f) bouncyLanded = true;
    if (bouncyLanded) bouncyHighest = std::max(bouncyHighest, y);
  }
  // Without losses the rebound would reach about 0.81 * 1.75 + 0.25 = 1.67, since the height goes
  // with the square of the bounciness; 1.0 leaves room for the solver.
  EXPECT_GT(bouncyHighest, 1.0f);
  EXPECT_NEAR(dull.transform().position().y, 0.25f, 0.02f);
}

}  // namespace
}  // namespace bq

// The box query in two halves (PhysicsWorld::CollectShapes, then NearShape::Overlaps) decides
// every box as OverlapBox does: touching counts, a hair's gap does not, turned boxes, rounded
// boxes, circles and layer masks alike. A collected shape also tells how far its core lies from a
// point, radius left out.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/World.h"
#include "engine/physics/Physics.h"
#include "engine/physics/ShapeQueries.h"

namespace bq {
namespace {

// Puts three colliders in a small world and compares what the physics queries say of them with
// geometry worked out by hand. The fixture sets a plain box at the origin and a rounded box to its
// right on one layer, and a circle above them on another. The first test sends the same box
// through OverlapBox and through HalvesFind, the second checks the broad half alone, and the third
// measures from points to the cores of collected shapes. The expected numbers follow from the
// sizes and positions in SetUp, so a change there means working them out afresh.
constexpr int PIECES = 6;
constexpr int OTHER = 7;

class ShapeQueries : public ::testing::Test {
 protected:
  void SetUp() override {
    GameObject& box = world.CreateObject("box");
    box.SetLayer(PIECES);
    box.AddComponent<BoxCollider2D>(Vec2{2, 2});  // x and y within [-1, 1]
    GameObject& rounded = world.CreateObject("rounded");
    rounded.SetLayer(PIECES);
    rounded.transform().SetPosition({6, 0});
    rounded.AddComponent<BoxCollider2D>(Vec2{1, 1}).SetEdgeRadius(0.25f);  // reaches x 5.25 .. 6.75
    // The circle covers y 5.5 to 6.5 and is alone on its layer, so a mask can leave it out or ask
    // for nothing else.
    GameObject& circle = world.CreateObject("circle");
    circle.SetLayer(OTHER);
    circle.transform().SetPosition({0, 6});
    circle.AddComponent<CircleCollider2D>(0.5f);
  }

  // What the halves find for one box: any collected shape that the exact test says overlaps.
  bool HalvesFind(Vec2 center, Vec2 size, float angle, int mask) {
    QueryBox box = QueryBox::Make(center, size, angle);
    // An invalid box counts as finding nothing and leaves before its bounds are used.
    if (!box.valid()) return false;
    std::vector<NearShape> near;
    // The broad half goes by bounding boxes, so it may hand over shapes that the exact test below
    // turns down.
    physics.CollectShapes(box.aabb(), mask, near);
    for (const NearShape& shape : near) {
      if (shape.Overlaps(box)) return true;
    }
    return false;
  }

  World world;
  // Declared after world because it is initialised from it; members are built in this order, so
  // the physics system is there before SetUp adds the colliders.
  PhysicsWorld& physics = world.AddSystem(std::make_unique<PhysicsWorld>(world));
};

TEST_F(ShapeQueries, TheTwoHalvesDecideEveryBoxAsOverlapBox) {
  struct Case {
    const char* name;
    Vec2 center;
    Vec2 size;
    float angle;
    int mask;
    bool found;
  };
  // A unit square turned by 45 degrees reaches half its diagonal, about 0.707, to each side. A
  // centre at 1.707 puts its corner on the box's edge at x 1, while 1.72 leaves the corner at
  // about 1.013.
  const float diagonal = std::sqrt(2.0f);
  for (const Case& test : {
           // The other rows are sums of centre and half size. Against the rounded box, 4.8 + 0.45
           // = 5.25 just meets its reach and 4.7 + 0.45 = 5.15 does not; against the circle, 5.3 +
           // 0.25 = 5.55 passes its lowest point at 5.5.
           Case{"overlapping", {1.2f, 0}, {1, 1}, 0, ALL_LAYERS, true},
           Case{"touching an edge", {1.5f, 0}, {1, 1}, 0, ALL_LAYERS, true},
           Case{"a millimetre away", {1.501f, 0}, {1, 1}, 0, ALL_LAYERS, false},
           Case{"turned, its corner on the edge", {1 + diagonal / 2, 0}, {1, 1}, 45, ALL_LAYERS, true},
           Case{"turned, its corner short of the edge", {1.72f, 0}, {1, 1}, 45, ALL_LAYERS, false},
           Case{"within the rounding of a rounded box", {4.8f, 0}, {0.9f, 0.5f}, 0, ALL_LAYERS, true},
           Case{"beyond the rounding", {4.7f, 0}, {0.9f, 0.5f}, 0, ALL_LAYERS, false},
           Case{"on the circle", {0, 5.3f}, {1, 0.5f}, 0, ALL_LAYERS, true},
           Case{"the circle's layer left out", {0, 5.3f}, {1, 0.5f}, 0, 1 << PIECES, false},
           Case{"only the circle's layer", {1.2f, 0}, {1, 1}, 0, 1 << OTHER, false},
           Case{"no area", {0, 0}, {0, 1}, 0, ALL_LAYERS, false},
       }) {
    SCOPED_TRACE(test.name);
    bool whole = physics.OverlapBox(test.center, test.size, test.angle, test.mask) != nullptr;
    // The world query is held to the table and the halves to the world query, so a mistake shared
    // by both still shows.
    EXPECT_EQ(whole, test.found) << "the world query";
    EXPECT_EQ(HalvesFind(test.center, test.size, test.angle, test.mask), whole) << "the two halves";
  }
}

TEST_F(ShapeQueries, CollectedShapesAreThoseOnTheMaskWhoseBroadBoxesMeetTheArea) {
  struct Case {
    const char* name;
    Aabb area;
    int mask;
    std::size_t count;
  };
  for (const Case& test : {
           // The area around the box ends at 2, well short of the rounded box at x 5.25 and the
           // circle at y 5.5.
           Case{"everything", {{-10, -10}, {10, 10}}, ALL_LAYERS, 3},
           Case{"the pieces' layer", {{-10, -10}, {10, 10}}, 1 << PIECES, 2},
           Case{"around the box only", {{-2, -2}, {2, 2}}, ALL_LAYERS, 1},
           Case{"empty air", {{-3, 2}, {-2, 3}}, ALL_LAYERS, 0},
       }) {
    SCOPED_TRACE(test.name);
    std::vector<NearShape> near;
    physics.CollectShapes(test.area, test.mask, near);
    EXPECT_EQ(near.size(), test.count);
    for (const NearShape& shape : near) EXPECT_TRUE(AabbsOverlap(test.area, shape.broadAabb()));
  }
}

TEST_F(ShapeQueries, ACollectedShapeTellsWhereItsCoreLiesFromAPoint) {
  std::vector<NearShape> near;
  physics.CollectShapes({{-10, -10}, {10, 10}}, ALL_LAYERS, near);
  ASSERT_EQ(near.size(), 3u);
  const NearShape* box = nullptr;
  const NearShape* circle = nullptr;
  const NearShape* rounded = nullptr;
  for (const NearShape& shape : near) {
    // The rounded box is the one shape far to the right; the others start at about -1 and -0.5, so
    // 4 separates them with room to spare. The pointers refer into near, which must not change
    // after this.
    float x = shape.broadAabb().lower.x;
    (x > 4 ? rounded : shape.outline().kind == ShapeOutline::Kind::Circle ? circle : box) = &shape;
  }
  ASSERT_TRUE(box && circle && rounded);

  EXPECT_NEAR(box->DistanceToCore({3, 0}), 2.0f, 1e-5f);
  EXPECT_EQ(box->DistanceToCore({0.5f, 0.5f}), 0.0f) << "inside";
  EXPECT_NEAR(box->DistanceToCore({2, 2}), std::sqrt(2.0f), 1e-5f) << "nearest to the corner";
  // The distance is 2 in all three calls and the two limits move around it: below both is Within,
  // from 1.9 to 2.1 is Between, past both is Beyond.
  EXPECT_EQ(box->ClassifyCore({3, 0}, 2.1f, 3), ShapeReach::Within);
  EXPECT_EQ(box->ClassifyCore({3, 0}, 1.9f, 2.1f), ShapeReach::Between);
  EXPECT_EQ(box->ClassifyCore({3, 0}, 1, 1.9f), ShapeReach::Beyond);
  EXPECT_EQ(box->geometricRadius(), 0.0f) << "a plain box has no rounding";

  // A circle's core is its centre: its radius is the geometric radius, apart.
  EXPECT_NEAR(circle->DistanceToCore({0, 8}), 2.0f, 1e-5f);
  EXPECT_FLOAT_EQ(circle->geometricRadius(), 0.5f);
  EXPECT_NEAR(circle->outline().center.y, 6.0f, 1e-6f);

  // A rounded box: the core is the box inside the rounding.
  EXPECT_NEAR(rounded->geometricRadius(), 0.25f, 1e-5f);
  // The core spans x 5.5 to 6.5, so it lies 1.0 from x 4.5, although the rounding begins 0.25
  // nearer.
  EXPECT_NEAR(rounded->DistanceToCore({4.5f, 0}), 1.0f, 1e-5f);
  EXPECT_EQ(rounded->outline().kind, ShapeOutline::Kind::Polygon);
  EXPECT_EQ(rounded->outline().count, 4);
}

}  // namespace
}  // namespace bq

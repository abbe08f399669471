// The camera rig: the screen framing's dead and soft zones and damping, the brain that puts the
// real camera where the live rig stands, and rigs cloned with their stage.
#include <gtest/gtest.h>

#include <cmath>

#include "TestWorld.h"
#include "engine/World.h"
#include "engine/camera/CameraRig.h"
#include "engine/graphics/Camera.h"

namespace bq {
namespace {

constexpr float EPS = 1e-5f;
constexpr float ASPECT = 540.0f / 960.0f;

struct AxisCase {
  const char* what;
  float offset, deadZone, softZone, damping, deltaTime;
  float expected;
};

TEST(ScreenFramingAxis, DeadZoneHoldsSoftZoneDampsBeyondJumps) {
  const AxisCase cases[] = {
      {"inside the dead zone", 0.2f, 0.5f, 0.7f, 1, 0.02f, 0},
      {"on the dead zone's edge", 0.25f, 0.5f, 0.7f, 1, 0.02f, 0},
      {"soft zone, no damping: back to the dead edge", 0.3f, 0.5f, 0.7f, 0, 0.02f, 0.05f},
      {"soft zone, one damping time: 99% of the way", 0.3f, 0.5f, 0.7f, 1, 1, 0.05f * 0.99f},
      {"soft zone, no time passed", 0.3f, 0.5f, 0.7f, 1, 0, 0},
      {"beyond the soft zone: the overshoot at once", 0.5f, 0.5f, 0.7f, 1e9f, 0.02f, 0.15f},
      {"beyond, below the wanted place", -0.5f, 0.5f, 0.7f, 1e9f, 0.02f, -0.15f},
      {"soft zone smaller than the dead zone counts as the dead zone", 0.4f, 0.5f, 0.2f, 1e9f, 0.02f, 0.15f},
      {"no zones: centred at once", 0.3f, 0, 0, 0, 0.02f, 0.3f},
  };
  for (const AxisCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(ScreenFraming::AxisCorrection(c.offset, c.deadZone, c.softZone, c.damping, c.deltaTime), c.expected,
                EPS);
  }
}

TEST(ScreenFramingAxis, DampingDoesNotDependOnTheFrameRate) {
  float oneStep = ScreenFraming::DampedShare(0.8f, 0.1f);
  float half = ScreenFraming::DampedShare(0.8f, 0.05f);
  EXPECT_NEAR(1 - (1 - half) * (1 - half), oneStep, EPS);
  EXPECT_FLOAT_EQ(ScreenFraming::DampedShare(0, 0.02f), 1);
  EXPECT_GT(ScreenFraming::DampedShare(1, 0.02f), 0);
  EXPECT_LT(ScreenFraming::DampedShare(1, 0.02f), 0.2f);
}

TEST(ScreenFramingPlace, BringsTheTargetToItsScreenPlace) {
  ScreenFraming framing;
  framing.xDamping = 0;
  framing.yDamping = 0;
  framing.softZoneWidth = 0;
  framing.softZoneHeight = 0;
  framing.screenY = 0.25f;
  FramingFrame frame;
  frame.rigPosition = {1, 2, -10};
  frame.targetPosition = {3, 4, 1};
  frame.orthographicSize = 5;
  frame.aspect = ASPECT;
  Vec3 placed = framing.Place(frame);
  // The target stands at the centre across and a quarter of the way up: 2.5 units below the
  // view's centre (the view is 10 high).
  EXPECT_NEAR(placed.x, 3, EPS);
  EXPECT_NEAR(placed.y, 4 + 2.5f, EPS);
  EXPECT_NEAR(placed.z, 1 - framing.cameraDistance, EPS);
}

TEST(ScreenFramingPlace, TargetInsideTheDeadZoneLeavesTheRigInPlace) {
  ScreenFraming framing;
  framing.screenY = 0.409f;
  framing.deadZoneWidth = 1;
  framing.deadZoneHeight = 0.5f;
  framing.softZoneWidth = 1;
  framing.softZoneHeight = 0.7f;
  FramingFrame frame;
  frame.rigPosition = {0, 0, -10};
  frame.aspect = ASPECT;
  frame.deltaTime = 0.02f;
  // Anywhere across the screen, and within 0.25 of the height around 0.409: y from -3.41 to 1.59
  // about the view's centre (the view is 10 high).
  for (Vec3 target : {Vec3{-2.7f, 0.5f, 0}, Vec3{2.7f, -3.35f, 0}, Vec3{0, 1.55f, 0}}) {
    frame.targetPosition = target;
    Vec3 placed = framing.Place(frame);
    EXPECT_NEAR(placed.x, 0, EPS);
    EXPECT_NEAR(placed.y, 0, EPS);
  }
  // Beyond the soft zone's top (0.409 + 0.35 of the height, y 2.59) the rig moves up at once by
  // the overshoot (0.95 - 0.759 of the height), and a little more for the damped soft stretch.
  frame.targetPosition = {0, 4.5f, 0};
  Vec3 placed = framing.Place(frame);
  EXPECT_GT(placed.y, 1.91f - EPS);
  EXPECT_LT(placed.y, 1.91f + 0.1f);
}

class CameraRigTest : public ::testing::Test {
 protected:
  CameraRigTest() {
    GameObject& cameraObject = world.CreateObject("Main Camera");
    cameraObject.SetTag("MainCamera");
    cameraObject.transform().SetPosition({0, 0, -10});
    camera = &cameraObject.AddComponent<Camera>();
    cameraObject.AddComponent<CameraBrain>();
    target = &world.CreateObject("Target");
  }

  VirtualCamera& Rig(const char* name, Vec3 position, int priority = 10) {
    GameObject& object = world.CreateObject(name);
    object.transform().SetPosition(position);
    auto& rig = object.AddComponent<VirtualCamera>();
    rig.priority = priority;
    return rig;
  }

  World world;
  Camera* camera = nullptr;
  GameObject* target = nullptr;
};

TEST_F(CameraRigTest, TheCameraTakesTheLiveRigsPlaceAndLens) {
  VirtualCamera& low = Rig("Low", {5, 5, -10}, 1);
  VirtualCamera& high = Rig("High", {-1, 2, -10}, 20);
  high.lens.orthographicSize = 7;
  low.lens.orthographicSize = 3;
  test::RunFrames(world, 1);
  EXPECT_EQ(camera->transform().position(), (Vec3{-1, 2, -10}));
  EXPECT_FLOAT_EQ(camera->orthographicSize, 7);

  // An inactive rig is not live: the other one takes over.
  high.gameObject().SetActive(false);
  test::RunFrames(world, 1);
  EXPECT_EQ(camera->transform().position(), (Vec3{5, 5, -10}));
  EXPECT_FLOAT_EQ(camera->orthographicSize, 3);
}

TEST_F(CameraRigTest, ARigFollowsOnlyWithAFramingStage) {
  VirtualCamera& rig = Rig("Rig", {0, 0, -10});
  rig.follow = Ref<GameObject>(target);
  target->transform().SetPosition({0, 4.5f, 0});
  test::RunFrames(world, 3);
  // No stage: the rig stays where the scene put it.
  EXPECT_EQ(rig.transform().position(), (Vec3{0, 0, -10}));

  ScreenFraming& framing = rig.InstallFramingStage<ScreenFraming>();
  framing.yDamping = 0;
  test::RunFrames(world, 1);
  EXPECT_NEAR(rig.transform().position().y, 4.5f, EPS);
  EXPECT_NEAR(camera->transform().position().y, 4.5f, EPS);

  // With damping the rig closes in on a moved target over several frames, never overshooting.
  framing.yDamping = 0.5f;
  target->transform().SetPosition({0, 6, 0});
  float previous = rig.transform().position().y;
  for (int frame = 0; frame < 30; ++frame) {
    test::RunFrames(world, 1);
    float now = rig.transform().position().y;
    EXPECT_GE(now, previous - EPS);
    EXPECT_LE(now, 6 + EPS);
    previous = now;
  }
  EXPECT_NEAR(previous, 6, 0.02f);
}

TEST_F(CameraRigTest, InstallingAStageReplacesTheOldOneWithFreshDefaults) {
  VirtualCamera& rig = Rig("Rig", {0, 0, -10});
  rig.InstallFramingStage<ScreenFraming>().screenY = 0.1f;
  ScreenFraming& fresh = rig.InstallFramingStage<ScreenFraming>();
  EXPECT_EQ(rig.GetFramingStage<ScreenFraming>(), &fresh);
  EXPECT_FLOAT_EQ(fresh.screenY, ScreenFraming{}.screenY);
  rig.RemoveFramingStage();
  EXPECT_EQ(rig.framingStage(), nullptr);
}

TEST_F(CameraRigTest, AClonedRigHasAStageOfItsOwnAndFollowsItsOwnChild) {
  GameObject& original = world.CreateTemplate("RigTemplate");
  GameObject& child = world.CreateObject("Child", &original.transform());
  child.transform().SetLocalPosition({0, 1, 0});
  auto& rig = original.AddComponent<VirtualCamera>();
  rig.follow = Ref<GameObject>(&child);
  rig.lookAt = Ref<GameObject>(target);
  rig.InstallFramingStage<ScreenFraming>().screenX = 0.3f;

  GameObject& clone = world.Instantiate(original);
  auto* cloned = clone.GetComponent<VirtualCamera>();
  ASSERT_NE(cloned, nullptr);
  ASSERT_NE(cloned->GetFramingStage<ScreenFraming>(), nullptr);
  EXPECT_NE(cloned->framingStage(), rig.framingStage());
  EXPECT_FLOAT_EQ(cloned->GetFramingStage<ScreenFraming>()->screenX, 0.3f);
  cloned->GetFramingStage<ScreenFraming>()->screenX = 0.9f;
  EXPECT_FLOAT_EQ(rig.GetFramingStage<ScreenFraming>()->screenX, 0.3f);
  // The follow target inside the cloned tree is the clone's child; the outside one stays.
  ASSERT_TRUE(cloned->follow);
  EXPECT_NE(cloned->follow.Get(), &child);
  EXPECT_EQ(cloned->follow->transform().parent(), &clone.transform());
  EXPECT_EQ(cloned->lookAt.Get(), target);
}

}  // namespace
}  // namespace bq

// CameraManager: one shared instance, the starting view and following a scene object with the
// fixed framing, installed afresh on every call.
#include <gtest/gtest.h>

#include <any>

#include "engine/World.h"
#include "engine/camera/ScreenFraming.h"
#include "engine/camera/VirtualCamera.h"
#include "helpers_fixture.h"
#include "presentation/CameraManager.h"

namespace bq::test {
namespace {

// Builds a fresh world for each test with a camera rig, two objects to follow and a manager wired
// to the rig and the anchor by hand. No frame has run when a test body begins.
class CameraManagerTest : public ::testing::Test {
 protected:
  CameraManagerTest() {
    GameObject& rigObject = world.CreateObject("CameraRig");
    rig = &rigObject.AddComponent<VirtualCamera>();
    anchor = &world.CreateObject("Anchor");
    piece = &world.CreateObject("Piece");
    GameObject& managerObject = world.CreateObject("CameraManager");
    manager = &managerObject.AddComponent<CameraManager>();
    manager->vCam = Ref<VirtualCamera>(rig);
    manager->anchorPos = Ref<GameObject>(anchor);
  }

  static void ExpectFollowFraming(const ScreenFraming& framing) {
    // The expected values for the untouched fields come from a newly made stage, so a change to
    // those defaults needs no edit here. The five numbers below are the manager's own and are
    // spelled out.
    ScreenFraming defaults;
    EXPECT_FLOAT_EQ(framing.screenY, 0.409f);
    EXPECT_FLOAT_EQ(framing.deadZoneWidth, 1);
    EXPECT_FLOAT_EQ(framing.deadZoneHeight, 0.5f);
    EXPECT_FLOAT_EQ(framing.softZoneWidth, 1);
    EXPECT_FLOAT_EQ(framing.softZoneHeight, 0.7f);
    // The rest as a fresh stage has it.
    EXPECT_FLOAT_EQ(framing.screenX, defaults.screenX);
    EXPECT_FLOAT_EQ(framing.xDamping, defaults.xDamping);
    EXPECT_FLOAT_EQ(framing.yDamping, defaults.yDamping);
    EXPECT_FLOAT_EQ(framing.cameraDistance, defaults.cameraDistance);
  }

  // Declared before the world, so it is constructed first and destroyed last, after the world has
  // been torn down.
  HelperLog log;
  World world;
  // Plain pointers to what the world created; they are filled in by the constructor body and must
  // not be deleted here.
  VirtualCamera* rig = nullptr;
  GameObject* anchor = nullptr;
  GameObject* piece = nullptr;
  CameraManager* manager = nullptr;
};

TEST_F(CameraManagerTest, ASecondManagerRemovesItsOwnObject) {
  // Holds before any frame has run, so the first manager can be found as soon as it has been
  // added.
  EXPECT_EQ(world.TryGet<CameraManager>(), manager);
  GameObject& second = world.CreateObject("CameraManager2");
  // A Ref tests false once its object is gone, whereas the plain reference must not be used after
  // the frame below.
  Ref<GameObject> secondObject(&second);
  second.AddComponent<CameraManager>();
  world.Frame(0.02f);
  EXPECT_FALSE(secondObject);
  EXPECT_EQ(world.TryGet<CameraManager>(), manager);
}

TEST_F(CameraManagerTest, LookAndFollowInstallsTheFramingAfreshEachTime) {
  manager->LookAndFollow(*piece);
  EXPECT_EQ(rig->follow.Get(), piece);
  EXPECT_EQ(rig->lookAt.Get(), piece);
  ScreenFraming* framing = rig->GetFramingStage<ScreenFraming>();
  ASSERT_NE(framing, nullptr);
  ExpectFollowFraming(*framing);

  // Whatever was changed on the stage since does not survive the next call.
  framing->screenY = 0.9f;
  framing->deadZoneWidth = 0.1f;
  // Damping is not one of the five values the manager sets, so its return to the default shows
  // that the whole stage starts afresh, not just those five fields.
  framing->xDamping = 4;
  manager->LookAndFollow(*anchor);
  // Fetched again because the call may have put a new stage in place, which would leave the
  // earlier pointer invalid.
  framing = rig->GetFramingStage<ScreenFraming>();
  ASSERT_NE(framing, nullptr);
  ExpectFollowFraming(*framing);
  EXPECT_EQ(rig->follow.Get(), anchor);
}

TEST_F(CameraManagerTest, TheInitialPositionKeepsTheFramingStage) {
  manager->LookAndFollow(*piece);
  ScreenFraming* framing = rig->GetFramingStage<ScreenFraming>();
  // A marker value that neither the defaults check nor the follow framing would produce, so
  // finding it later proves the stage was left alone.
  framing->screenX = 0.3f;
  manager->SetCameraToInitalPos();
  EXPECT_EQ(rig->follow.Get(), anchor);
  EXPECT_EQ(rig->lookAt.Get(), anchor);
  EXPECT_EQ(rig->GetFramingStage<ScreenFraming>(), framing);
  EXPECT_FLOAT_EQ(framing->screenX, 0.3f);
  // Still the value from LookAndFollow: going back to the anchor changes the target, not the
  // framing.
  EXPECT_FLOAT_EQ(framing->screenY, 0.409f);
}

TEST_F(CameraManagerTest, ScenesReachItByOperationAndMessage) {
  // The std::any holds a GameObject pointer although the method takes a reference; any_cast
  // matches the exact type, so the argument's type matters here. The result of 1 is checked as
  // well as the effect.
  EXPECT_EQ(manager->gameObject().SendMessage("LookAndFollow", std::any(piece)), 1);
  EXPECT_EQ(rig->follow.Get(), piece);
  EXPECT_TRUE(manager->InvokeOperation("SetCameraToInitalPos"));
  EXPECT_EQ(rig->follow.Get(), anchor);
  // Without a rig both do nothing.
  manager->vCam = nullptr;
  // Only the manager's reference was cleared. The rig itself still exists, so its target can be
  // read afterwards and must still be the anchor.
  manager->LookAndFollow(*piece);
  manager->SetCameraToInitalPos();
  EXPECT_EQ(rig->follow.Get(), anchor);
}

}  // namespace
}  // namespace bq::test

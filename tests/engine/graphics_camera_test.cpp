// Screen-to-world conversion of the orthographic camera, and the choice of the main camera.
#include <gtest/gtest.h>

#include "engine/World.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Graphics.h"

namespace bq {
namespace {

// Checks how an orthographic camera converts between screen pixels, viewport fractions and world
// units, and which camera counts as the main one. The fixture builds a world with headless
// Graphics and one tagged camera: the pixel size comes from Graphics, the zoom and position from
// the camera. Most conversion tests start from that pair and compare against numbers worked out by
// hand. Tests that need another screen size or an exact set of cameras build their own world and
// leave the fixture's alone.
class CameraTest : public ::testing::Test {
 protected:
  CameraTest() {
    world.AddSystem(std::make_unique<Graphics>(world, GraphicsOptions{.headless = true}));
    GameObject& object = world.CreateObject("Main Camera");
    object.SetTag("MainCamera");
    camera = &object.AddComponent<Camera>();
  }
  World world;
  Camera* camera = nullptr;
};

// One pair serves both directions, so each row must be exact both ways: (366, 480) is 96 pixels
// right of the centre (270, 480), which is one unit.
struct ScreenWorldCase {
  Vec2 screen;
  Vec2 world;
};

// 540 x 960 at orthographic size 5: the view is 10 units high, 5.625 wide, 96 pixels per unit.
const ScreenWorldCase SCREEN_WORLD_CASES[] = {
    {{270, 480}, {0, 0}},      {{0, 0}, {-2.8125f, -5}}, {{540, 960}, {2.8125f, 5}}, {{0, 960}, {-2.8125f, 5}},
    {{540, 0}, {2.8125f, -5}}, {{366, 480}, {1, 0}},     {{270, 192}, {0, -3}},
};

TEST_F(CameraTest, ScreenToWorldAndBackAtTheDefaultSize) {
  EXPECT_FLOAT_EQ(camera->aspect(), 540.0f / 960.0f);
  for (const ScreenWorldCase& c : SCREEN_WORLD_CASES) {
    SCOPED_TRACE(testing::Message() << "screen " << c.screen.x << "," << c.screen.y);
    Vec3 world = camera->ScreenToWorldPoint(Vec3(c.screen.x, c.screen.y, 0));
    EXPECT_NEAR(world.x, c.world.x, 1e-4);
    EXPECT_NEAR(world.y, c.world.y, 1e-4);
    Vec3 screen = camera->WorldToScreenPoint(Vec3(c.world.x, c.world.y, 0));
    EXPECT_NEAR(screen.x, c.screen.x, 1e-3);
    EXPECT_NEAR(screen.y, c.screen.y, 1e-3);
  }
}

TEST_F(CameraTest, MovedAndZoomedCameraShiftsTheWorldPoints) {
  camera->transform().SetPosition({1.5f, -2.0f, -10});
  camera->orthographicSize = 2.5f;  // 192 pixels per unit
  Vec3 centre = camera->ScreenToWorldPoint({270, 480, 0});
  EXPECT_NEAR(centre.x, 1.5f, 1e-5);
  EXPECT_NEAR(centre.y, -2.0f, 1e-5);
  EXPECT_FLOAT_EQ(centre.z, -10);  // on the camera's plane, whatever the screen z
  Vec3 topRight = camera->ScreenToWorldPoint({540, 960, 7});
  EXPECT_NEAR(topRight.x, 1.5f + 1.40625f, 1e-4);
  EXPECT_NEAR(topRight.y, -2.0f + 2.5f, 1e-4);
  // The point is one unit right of and one above the camera, so 192 pixels from the centre each
  // way; z is its distance from the camera's plane, 0 - (-10) = 10.
  Vec3 back = camera->WorldToScreenPoint({2.5f, -1.0f, 0});
  EXPECT_NEAR(back.x, 270 + 192, 1e-3);
  EXPECT_NEAR(back.y, 480 + 192, 1e-3);
  EXPECT_NEAR(back.z, 10, 1e-5);
}

TEST_F(CameraTest, ViewportPointsSpanTheScreen) {
  Vec3 bottomLeft = camera->ViewportToWorldPoint({0, 0, 0});
  Vec3 top = camera->ViewportToWorldPoint({0.5f, 1, 0});
  EXPECT_NEAR(bottomLeft.x, -2.8125f, 1e-4);
  EXPECT_NEAR(bottomLeft.y, -5, 1e-4);
  EXPECT_NEAR(top.x, 0, 1e-4);
  EXPECT_NEAR(top.y, 5, 1e-4);
  Vec3 viewport = camera->WorldToViewportPoint({2.8125f, 0, 0});
  EXPECT_NEAR(viewport.x, 1, 1e-5);
  EXPECT_NEAR(viewport.y, 0.5f, 1e-5);
}

TEST_F(CameraTest, OtherScreenSizesFollowGraphics) {
  World other;
  other.AddSystem(std::make_unique<Graphics>(other, GraphicsOptions{.headless = true, .width = 300, .height = 600}));
  Camera& small = other.CreateObject("cam").AddComponent<Camera>();
  // With size 5 the view is still 10 units high, now 60 pixels per unit, so 300 pixels span 5
  // units and the right edge lies at 2.5.
  Vec3 corner = small.ScreenToWorldPoint({300, 600, 0});
  EXPECT_NEAR(corner.x, 2.5f, 1e-5);
  EXPECT_NEAR(corner.y, 5, 1e-5);
}

// The tagged camera is created second, so winning by creation order alone would fail the test. An
// inactive object or a disabled component drops out of the choice, and an untagged camera is then
// good enough; with none left the result is null.
TEST_F(CameraTest, MainPrefersTheTaggedActiveCamera) {
  World scene;
  EXPECT_EQ(Camera::Main(scene), nullptr);
  Camera& first = scene.CreateObject("first").AddComponent<Camera>();
  GameObject& taggedObject = scene.CreateObject("tagged");
  taggedObject.SetTag("MainCamera");
  Camera& tagged = taggedObject.AddComponent<Camera>();
  EXPECT_EQ(Camera::Main(scene), &tagged);
  taggedObject.SetActive(false);
  EXPECT_EQ(Camera::Main(scene), &first);
  first.SetEnabled(false);
  EXPECT_EQ(Camera::Main(scene), nullptr);
}

}  // namespace
}  // namespace bq

// Pointer-event entries on world objects: pointers over a sprite's bounds through the main
// camera, when no UI element takes the hit first.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/World.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/SpriteRenderer.h"
#include "engine/ui/Ui.h"

namespace bq {
namespace {

// A camera, a UiSystem and one sprite, "crate", whose pointer entries write to `seen`. Tests turn
// a world point into a screen point with ScreenOf, send it through Down and Up as pointer 0, and
// compare the log.
class UiWorldPointer : public ::testing::Test {
 protected:
  UiWorldPointer() : ui(world.AddSystem(std::make_unique<UiSystem>(world))) {
    GameObject& cameraObject = world.CreateObject("Main Camera");
    cameraObject.SetTag("MainCamera");
    cameraObject.transform().SetPosition({0, 0, -10});
    camera = &cameraObject.AddComponent<Camera>();
    // 100 pixels at 100 pixels per unit make a sprite one unit wide and high. The crate at {1, 2}
    // therefore covers x from 0.5 to 1.5 and y from 1.5 to 2.5, which the points in the tests are
    // chosen around.
    texture = std::make_shared<Texture>(Image(100, 100, 4), "square");
    crate = &Draggable("crate", {1, 2}, 0);
  }
  // A 1 x 1 unit sprite with touched/untouched entries that log into `seen`.
  GameObject& Draggable(const std::string& name, Vec2 position, int sortingOrder) {
    GameObject& object = world.CreateObject(name);
    object.transform().SetPosition({position.x, position.y, 0});
    auto& renderer = object.AddComponent<SpriteRenderer>();
    renderer.sprite.texture = texture;
    renderer.sprite.pixelsPerUnit = 100;
    renderer.sortingOrder = sortingOrder;
    auto& events = object.AddComponent<PointerEvents>();
    // `name` is captured by value because the parameter is gone by the time the entry runs.
    events.AddPointerUp([this, name] { seen.push_back(name + " up"); });
    events.AddPointerDown([this, name] { seen.push_back(name + " down"); });
    return object;
  }
  Vec2 ScreenOf(Vec2 worldPoint) { return camera->WorldToScreenPoint({worldPoint.x, worldPoint.y, 0}).xy(); }
  void Down(Vec2 screen) { ui.HandlePointer(0, PointerEventType::Down, screen); }
  void Up(Vec2 screen) { ui.HandlePointer(0, PointerEventType::Up, screen); }

  World world;
  UiSystem& ui;
  Camera* camera = nullptr;
  std::shared_ptr<Texture> texture;
  GameObject* crate = nullptr;
  std::vector<std::string> seen;
};

// The press at {1.3, 2.4} is just inside the crate. The release is far outside it, yet goes to the
// object that took the press.
TEST_F(UiWorldPointer, PointerOverTheSpriteGetsDownAndTheReleaseGetsUpWherever) {
  Down(ScreenOf({1.3f, 2.4f}));
  Up(ScreenOf({-2, -3}));  // the object was dragged away under the finger
  EXPECT_EQ((std::vector<std::string>{"crate down", "crate up"}), seen);
}

// 1.6 is just past the right edge at 1.5, and 1.4 just below the lower edge at 1.5.
TEST_F(UiWorldPointer, PointerBesideTheSpriteGetsNothing) {
  Down(ScreenOf({1.6f, 2}));
  Up(ScreenOf({1.6f, 2}));
  Down(ScreenOf({1, 1.4f}));
  Up(ScreenOf({1, 1.4f}));
  EXPECT_TRUE(seen.empty());
}

// The panel is fully transparent and still takes the hit: `raycastTarget` decides, not what can be
// seen.
TEST_F(UiWorldPointer, UiElementsInFrontTakeTheHit) {
  GameObject& canvas = CreateCanvas(world, "Canvas");
  UiImage& panel = CreatePanel(world, "playScreen", canvas.transform(), {0, 0, 0, 0});
  panel.rectTransform()->Stretch();
  Down(ScreenOf({1, 2}));
  Up(ScreenOf({1, 2}));
  EXPECT_TRUE(seen.empty());
  panel.raycastTarget = false;
  Down(ScreenOf({1, 2}));
  EXPECT_EQ((std::vector<std::string>{"crate down"}), seen);
}

// The point {1.1, 2} lies inside all three sprites used here, so only the drawing order can
// decide.
TEST_F(UiWorldPointer, TopMostSpriteWins) {
  GameObject& above = Draggable("above", {1.2f, 2}, 5);
  Down(ScreenOf({1.1f, 2}));
  Up(ScreenOf({1.1f, 2}));
  EXPECT_EQ((std::vector<std::string>{"above down", "above up"}), seen);

  // Equal orders: the newer sprite is drawn on top.
  above.GetComponent<SpriteRenderer>()->sortingOrder = 0;
  Draggable("newest", {0.9f, 2}, 0);
  seen.clear();
  Down(ScreenOf({1.1f, 2}));
  EXPECT_EQ((std::vector<std::string>{"newest down"}), seen);
}

TEST_F(UiWorldPointer, InactiveObjectsDisabledEntriesAndNoCameraGetNothing) {
  // Worked out while the camera is still active, then used for every press.
  Vec2 on = ScreenOf({1, 2});
  crate->GetComponent<PointerEvents>()->SetEnabled(false);
  Down(on);
  Up(on);
  crate->GetComponent<PointerEvents>()->SetEnabled(true);
  crate->SetActive(false);
  Down(on);
  Up(on);
  crate->SetActive(true);
  camera->gameObject().SetActive(false);
  Down(on);
  Up(on);
  EXPECT_TRUE(seen.empty());
  camera->gameObject().SetActive(true);
  // With everything active again the same point does hit, so the silence before was not due to a
  // bad position.
  Down(on);
  EXPECT_EQ(1u, seen.size());
}

}  // namespace
}  // namespace bq

// Rect transform layout: anchors (point and stretch), pivot, nesting, scale and canvas scaling.
#include <gtest/gtest.h>

#include <memory>

#include "engine/World.h"
#include "engine/ui/Ui.h"

namespace bq {
namespace {

// Compares each side with a tolerance of a thousandth of a unit, since anchors, pivots and scales
// go through float arithmetic.
void ExpectRect(Rect expected, Rect actual) {
  EXPECT_NEAR(expected.x, actual.x, 1e-3f);
  EXPECT_NEAR(expected.y, actual.y, 1e-3f);
  EXPECT_NEAR(expected.width, actual.width, 1e-3f);
  EXPECT_NEAR(expected.height, actual.height, 1e-3f);
}

// One canvas on the default 540 x 960 screen, where the scale factor is 1 and canvas units equal
// screen units until a test changes the screen size.
class UiLayout : public ::testing::Test {
 protected:
  UiLayout() : ui(world.AddSystem(std::make_unique<UiSystem>(world))) { canvasObject = &CreateCanvas(world, "Canvas"); }
  // Adds an empty UI object under any transform and hands back its rectangle for the test to
  // place. The overload without arguments puts it directly on the canvas.
  RectTransform& Child(Transform& parent, const char* name = "child") {
    return *CreateUiObject(world, name, parent).GetComponent<RectTransform>();
  }
  RectTransform& Child() { return Child(canvasObject->transform()); }

  World world;
  UiSystem& ui;
  GameObject* canvasObject = nullptr;
};

// The inputs of a rectangle in the order in which they are worked out: the anchors span an area of
// the parent, the size is added to that span, and the pivot is set at the anchored position.
struct LayoutCase {
  const char* name;
  Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
  Rect expected;  // on the 540 x 960 screen
};

// For the centre point, the anchor is at (270, 480) and the offset (10, 20) puts the pivot at
// (280, 500); half of 100 x 50 back from there gives (230, 475). For the right half, the anchors
// span 270..540, so the width is 270 - 10 = 260 and the left edge is 270 + 5 = 275.
TEST_F(UiLayout, AnchorsPivotAndPositionPlaceTheRectangleOnTheScreen) {
  const LayoutCase cases[] = {
      {"centre point", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 20}, {100, 50}, {230, 475, 100, 50}},
      {"bottom-left pin", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {10, 20, 100, 50}},
      {"top-right pin", {1, 1}, {1, 1}, {1, 1}, {-10, -20}, {100, 50}, {430, 890, 100, 50}},
      {"pivot moves the box", {0.5f, 0.5f}, {0.5f, 0.5f}, {1, 0}, {0, 0}, {100, 50}, {170, 480, 100, 50}},
      {"full stretch", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0, 540, 960}},
      {"stretch with negative size", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -60}, {20, 30, 500, 900}},
      {"bottom bar", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 100}, {0, 0, 540, 100}},
      {"right half", {0.5f, 0}, {1, 1}, {0, 0}, {5, 0}, {-10, 0}, {275, 0, 260, 960}},
  };
  for (const auto& layoutCase : cases) {
    SCOPED_TRACE(layoutCase.name);
    // Every case adds another child to the same canvas. They don't disturb each other, because a
    // rectangle depends on its parent and not on its siblings.
    RectTransform& rect = Child();
    rect.anchorMin = layoutCase.anchorMin;
    rect.anchorMax = layoutCase.anchorMax;
    rect.pivot = layoutCase.pivot;
    rect.anchoredPosition = layoutCase.anchoredPosition;
    rect.sizeDelta = layoutCase.sizeDelta;
    ExpectRect(layoutCase.expected, rect.ScreenRect());
    // The local size equals the screen size only because the scale is 1 here.
    EXPECT_NEAR(layoutCase.expected.width, rect.rect().width, 1e-3f);
    EXPECT_NEAR(layoutCase.expected.height, rect.rect().height, 1e-3f);
    // The screen position is that of the pivot, not of a corner: in the centre case 230 + 0.5 *
    // 100 = 280.
    Vec2 pivotOnScreen = rect.ScreenPosition();
    EXPECT_NEAR(layoutCase.expected.x + layoutCase.pivot.x * layoutCase.expected.width, pivotOnScreen.x, 1e-3f);
    EXPECT_NEAR(layoutCase.expected.y + layoutCase.pivot.y * layoutCase.expected.height, pivotOnScreen.y, 1e-3f);
  }
}

TEST_F(UiLayout, StretchHelperInsetsEachSide) {
  RectTransform& rect = Child();
  rect.Stretch(10, 20, 30, 40);  // left, right, top, bottom
  // The y axis points up, so the bottom inset of 40 becomes y. The size is 540 - 10 - 20 = 510 by
  // 960 - 30 - 40 = 890.
  ExpectRect({10, 40, 510, 890}, rect.ScreenRect());
}

TEST_F(UiLayout, NestedRectanglesLayOutInTheirParent) {
  RectTransform& panel = Child();
  panel.Place({0, 0}, {200, 100}, {100, 100});
  ExpectRect({100, 100, 200, 100}, panel.ScreenRect());

  RectTransform& inset = Child(panel.transform(), "inset");
  inset.Stretch(10, 10, 10, 10);
  ExpectRect({110, 110, 180, 80}, inset.ScreenRect());
  EXPECT_EQ(&panel, inset.ParentRect());

  RectTransform& corner = Child(panel.transform(), "corner");
  // Place uses the one point for both anchor and pivot, so the box's top-right corner sits on the
  // panel's at (300, 200), and its origin is (300 - 50, 200 - 20).
  corner.Place({1, 1}, {50, 20});
  ExpectRect({250, 180, 50, 20}, corner.ScreenRect());

  // An object without a rectangle between the two passes the parent's through.
  GameObject& group = world.CreateObject("group", &panel.transform());
  RectTransform& deep = Child(group.transform(), "deep");
  deep.Stretch();
  ExpectRect({100, 100, 200, 100}, deep.ScreenRect());
  // The parent rectangle is found by walking past the plain group object to the nearest ancestor
  // that has one.
  EXPECT_EQ(&panel, deep.ParentRect());
}

TEST_F(UiLayout, ScaleAppliesAboutThePivotAndReachesChildren) {
  RectTransform& panel = Child();
  panel.Place({0, 0}, {200, 100}, {100, 100});
  panel.transform().SetLocalScale({2, 2, 1});
  // Pivot at the bottom-left stays where it is; the box doubles.
  ExpectRect({100, 100, 400, 200}, panel.ScreenRect());
  EXPECT_EQ(Vec2(2, 2), panel.scale());
  EXPECT_NEAR(200, panel.rect().width, 1e-3f);  // local size is unscaled

  RectTransform& inset = Child(panel.transform(), "inset");
  inset.Stretch(10, 10, 10, 10);
  // The insets of 10 are in the panel's units and double with its scale: the origin is 100 + 20 =
  // 120, and the size is 180 x 80 times 2.
  ExpectRect({120, 120, 360, 160}, inset.ScreenRect());

  // Round trip between local and screen points.
  Vec2 screen = inset.LocalToScreen({5, -7});
  // The point is relative to the inset's own rectangle and goes through the panel's scale on the
  // way out, so coming back to (5, -7) needs both the scale and the offset undone.
  Vec2 back = inset.ScreenToLocal(screen);
  EXPECT_NEAR(5, back.x, 1e-3f);
  EXPECT_NEAR(-7, back.y, 1e-3f);
}

TEST_F(UiLayout, RootCanvasCoversTheScreen) {
  auto* rect = canvasObject->GetComponent<RectTransform>();
  // Whatever the canvas's own fields say, the screen drives it.
  rect->sizeDelta = {10, 10};
  // Together with the size above, these values would move and shrink an ordinary rectangle. On a
  // root canvas they have no effect, and the pivot stays in the middle of the screen.
  rect->anchoredPosition = {300, 300};
  EXPECT_TRUE(rect->IsDrivenByCanvas());
  ExpectRect({0, 0, 540, 960}, rect->ScreenRect());
  EXPECT_EQ(Vec2(270, 480), rect->ScreenPosition());
  EXPECT_EQ(Vec2(1, 1), rect->scale());
}

// A screen size, how far the height counts against the width (0 is width only, 1 is height only),
// and the scale expected from them.
struct ScaleCase {
  Vec2 screen;
  float match;
  float factor;
};

// The reference is 540 x 960. On a 1080 x 960 screen the width ratio is 2 and the height ratio 1;
// a match of 0.5 blends them as powers, 2^0.5 * 1^0.5 = 1.4142, and not as the average of 1.5.
TEST_F(UiLayout, CanvasScalesTheReferenceResolutionToTheScreen) {
  const ScaleCase cases[] = {
      {{540, 960}, 0.5f, 1}, {{1080, 1920}, 0.5f, 2}, {{270, 480}, 0.5f, 0.5f},
      {{1080, 960}, 0, 2},   {{1080, 960}, 1, 1},     {{1080, 960}, 0.5f, 1.41421356f},
  };
  auto* canvas = canvasObject->GetComponent<Canvas>();
  for (const auto& scaleCase : cases) {
    SCOPED_TRACE(testing::Message() << scaleCase.screen.x << "x" << scaleCase.screen.y << " match " << scaleCase.match);
    // The loop reuses one canvas, so both the screen size and the match are set anew before the
    // factor is read.
    ui.SetScreenSize(scaleCase.screen);
    canvas->matchWidthOrHeight = scaleCase.match;
    EXPECT_NEAR(scaleCase.factor, canvas->ScaleFactor(), 1e-4f);
  }
}

// The screen is twice the reference both ways, so the factor is 2: the offset (10, 20) lands at
// (20, 40) and 100 x 50 covers 200 x 100.
TEST_F(UiLayout, CanvasScalingScalesPositionsAndSizes) {
  ui.SetScreenSize({1080, 1920});
  RectTransform& pinned = Child();
  pinned.Place({0, 0}, {100, 50}, {10, 20});
  ExpectRect({20, 40, 200, 100}, pinned.ScreenRect());

  RectTransform& stretched = Child();
  stretched.Stretch(10, 10, 10, 10);
  // Insets of 10 units take 20 screen units from each side: 1080 - 40 = 1040 and 1920 - 40 = 1880.
  ExpectRect({20, 20, 1040, 1880}, stretched.ScreenRect());
  // In canvas units the parent is still the reference resolution.
  EXPECT_NEAR(520, stretched.rect().width, 1e-3f);

  auto* canvasRect = canvasObject->GetComponent<RectTransform>();
  EXPECT_EQ(Vec2(2, 2), canvasRect->scale());
  EXPECT_NEAR(540, canvasRect->rect().width, 1e-3f);
}

// No UiSystem is added to this world, so layout has no screen size to ask for and falls back to
// 540 x 960.
TEST(UiLayoutWithoutSystem, DefaultsToTheDefaultScreen) {
  World world;
  GameObject& canvas = CreateCanvas(world, "Canvas");
  auto& rect = *CreateUiObject(world, "child", canvas.transform()).GetComponent<RectTransform>();
  rect.Stretch();
  ExpectRect({0, 0, 540, 960}, rect.ScreenRect());
}

}  // namespace
}  // namespace bq

// Hit testing: the top-most element wins; inactive, non-raycast, disabled, hit-filtered elements
// and elements under an inactive parent or in a disabled canvas refuse hits.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/World.h"
#include "engine/ui/Ui.h"

namespace bq {
namespace {

// A filter like the game's "take hits only while active" helper, with a switch for the test.
class RefusingFilter : public ComponentOf<RefusingFilter>, public HitFilter {
 public:
  // On by default, so a case that only attaches the filter already blocks the hit. A test clears
  // it to see the same filter let hits through.
  bool refuse = true;
  // Mutable because the query that records it is const. It starts at (-1, -1), a point no test
  // here asks about, so a match with the tested point proves that the filter was called.
  mutable Vec2 askedAt{-1, -1};
  bool IsRaycastLocationValid(Vec2 screenPoint) const override {
    askedAt = screenPoint;
    return !refuse;
  }
};

// Answers from its own object's state in the hierarchy, so deactivating a parent turns the answer
// to false without touching this component.
class ActiveOnlyFilter : public ComponentOf<ActiveOnlyFilter>, public HitFilter {
 public:
  bool IsRaycastLocationValid(Vec2) const override { return gameObject().activeInHierarchy(); }
};

// Two overlapping panels on one canvas: "bottom" at (100, 100) and "top", drawn later, at
// (150, 150), both 200 x 200.
struct TwoPanels {
  // The system is built from the world and added to it, which works because members are
  // initialised in declaration order and world comes before ui.
  TwoPanels() : ui(world.AddSystem(std::make_unique<UiSystem>(world))) {
    canvas = &CreateCanvas(world, "Canvas");
    bottom = &Panel("bottom", canvas->transform(), {100, 100, 200, 200});
    top = &Panel("top", canvas->transform(), {150, 150, 200, 200});
  }
  // Anchor (0, 0) makes the x and y of the rectangle an offset from the parent's bottom-left
  // corner. They are screen coordinates only when the parent starts at the screen's origin and the
  // scale is 1, as with the canvas here.
  UiImage& Panel(const char* name, Transform& parent, Rect screen) {
    UiImage& image = CreatePanel(world, name, parent, Color::White());
    image.rectTransform()->Place({0, 0}, {screen.width, screen.height}, {screen.x, screen.y});
    return image;
  }
  // Moves the top panel under a new full-screen holder object.
  GameObject& WrapTop() {
    GameObject& holder = CreateUiObject(world, "holder", canvas->transform());
    // Stretched over the whole canvas, the holder has the same bottom-left corner as the canvas,
    // so the top panel's offset of (150, 150) still means the same place on the screen.
    holder.GetComponent<RectTransform>()->Stretch();
    top->gameObject().transform().SetParent(&holder.transform(), false);
    return holder;
  }
  // Turns a miss into the word "none", so that hits and misses are compared the same way and a
  // failure prints a readable name.
  std::string HitName(Vec2 point) {
    Graphic* hit = ui.RaycastTopmost(point);
    return hit ? hit->gameObject().name() : "none";
  }

  World world;
  UiSystem& ui;
  GameObject* canvas = nullptr;
  UiImage* bottom = nullptr;
  UiImage* top = nullptr;
  // Lies in both panels: bottom spans 100..300 and top 150..350 on each axis.
  const Vec2 overlap{200, 200};
};

class UiHit : public ::testing::Test, public TwoPanels {};

TEST_F(UiHit, TopMostElementWinsAndEachCoversItsOwnRectangle) {
  EXPECT_EQ("top", HitName(overlap));
  // (120, 120) is below 150 and so only in the bottom panel; (340, 340) is beyond 300 and so only
  // in the top one.
  EXPECT_EQ("bottom", HitName({120, 120}));
  EXPECT_EQ("top", HitName({340, 340}));
  EXPECT_EQ("none", HitName({50, 50}));
  EXPECT_EQ("none", HitName({400, 400}));
}

TEST_F(UiHit, ChildrenDrawAndHitAboveTheirParent) {
  UiImage& child = Panel("child", bottom->gameObject().transform(), {0, 0, 10, 10});
  // Replaces the 10 x 10 box with the full area of the bottom panel, so parent and child compete
  // at every point of it.
  child.rectTransform()->Stretch();
  // The child belongs to the bottom panel, so the later sibling still covers it.
  EXPECT_EQ("top", HitName(overlap));
  EXPECT_EQ("child", HitName({120, 120}));
}

// One way to make the top panel refuse hits. The name labels a failure, and the change is applied
// to a scene of its own.
struct RefusalCase {
  const char* name;
  std::function<void(TwoPanels&)> change;
};

TEST(UiHitRefusal, RefusingElementsLetThePointerThroughToTheOneBelow) {
  const RefusalCase cases[] = {
      {"inactive", [](TwoPanels& s) { s.top->gameObject().SetActive(false); }},
      {"not a raycast target", [](TwoPanels& s) { s.top->raycastTarget = false; }},
      {"component disabled", [](TwoPanels& s) { s.top->SetEnabled(false); }},
      {"hit filter refuses", [](TwoPanels& s) { s.top->gameObject().AddComponent<RefusingFilter>(); }},
      {"filter on an ancestor refuses", [](TwoPanels& s) { s.WrapTop().AddComponent<RefusingFilter>(); }},
      {"parent inactive", [](TwoPanels& s) { s.WrapTop().SetActive(false); }},
  };
  for (const auto& refusal : cases) {
    SCOPED_TRACE(refusal.name);
    // A fresh scene for each case keeps one refusal from hiding the effect of the next.
    TwoPanels scene;
    // Confirms that the top panel takes the hit before the change, so the result afterwards is due
    // to the change alone.
    ASSERT_EQ("top", scene.HitName(scene.overlap));
    refusal.change(scene);
    EXPECT_EQ("bottom", scene.HitName(scene.overlap));
    // Only the top panel covers this point, so a refusal there leaves nothing to hit.
    EXPECT_EQ("none", scene.HitName({340, 340}));
  }
}

TEST_F(UiHit, HitFilterIsAskedWithTheScreenPointAndADisabledFilterIsIgnored) {
  auto& filter = top->gameObject().AddComponent<RefusingFilter>();
  EXPECT_EQ("bottom", HitName(overlap));
  EXPECT_EQ(overlap, filter.askedAt);
  // The filter still has refuse set, so the hit coming back shows that being disabled is enough to
  // leave it out.
  filter.SetEnabled(false);
  EXPECT_EQ("top", HitName(overlap));
  filter.SetEnabled(true);
  filter.refuse = false;
  EXPECT_EQ("top", HitName(overlap));
}

TEST_F(UiHit, ActiveOnlyFilterUnderAnInactiveParentRefusesEveryHit) {
  // Made after the two panels, this full-screen branch lies above them and takes every hit until
  // it is switched off.
  GameObject& screen = CreateUiObject(world, "screen", canvas->transform());
  screen.GetComponent<RectTransform>()->Stretch();
  UiImage& element = Panel("element", screen.transform(), {0, 0, 540, 960});
  auto& filter = element.gameObject().AddComponent<ActiveOnlyFilter>();
  EXPECT_EQ("element", HitName({10, 10}));
  screen.SetActive(false);
  // Asked directly, because the raycast result alone would not tell the filter's refusal from the
  // rule about inactive parents.
  EXPECT_FALSE(filter.IsRaycastLocationValid({10, 10}));
  EXPECT_EQ("none", HitName({10, 10}));
  EXPECT_EQ("top", HitName(overlap));
}

TEST_F(UiHit, CanvasesHitInSortingOrderAndADisabledCanvasTakesNothing) {
  // The order of -5 puts this canvas below the fixture's one although it is created later; its
  // panel is reached only where the two panels leave the screen free.
  GameObject& lower = CreateCanvas(world, "Lower", -5);
  Panel("lowerPanel", lower.transform(), {0, 0, 540, 960});
  EXPECT_EQ("top", HitName(overlap));
  EXPECT_EQ("lowerPanel", HitName({10, 10}));

  GameObject& upper = CreateCanvas(world, "Upper", 5);
  UiImage& cover = Panel("cover", upper.transform(), {0, 0, 540, 960});
  EXPECT_EQ("cover", HitName(overlap));

  // Equal sorting orders: the later canvas is on top.
  upper.GetComponent<Canvas>()->sortingOrder = 0;
  EXPECT_EQ("cover", HitName(overlap));

  upper.GetComponent<Canvas>()->SetEnabled(false);
  EXPECT_EQ("top", HitName(overlap));
  // The canvas has to take hits again before the next step, or the check on the transparent panel
  // would fail for the wrong reason.
  upper.GetComponent<Canvas>()->SetEnabled(true);
  cover.color.a = 0;  // invisible, still a target
  EXPECT_EQ("cover", HitName(overlap));
}

TEST_F(UiHit, NestedDisabledCanvasHidesItsSubtree) {
  GameObject& nested = CreateUiObject(world, "nested", top->gameObject().transform());
  nested.GetComponent<RectTransform>()->Stretch();
  auto& nestedCanvas = nested.AddComponent<Canvas>();
  UiImage& inner = Panel("inner", nested.transform(), {0, 0, 10, 10});
  inner.rectTransform()->Stretch();
  EXPECT_EQ("inner", HitName(overlap));
  // Only the subtree of the nested canvas drops out. The top panel is its parent and belongs to
  // the outer canvas, so it takes the hit.
  nestedCanvas.SetEnabled(false);
  EXPECT_EQ("top", HitName(overlap));
}

}  // namespace
}  // namespace bq

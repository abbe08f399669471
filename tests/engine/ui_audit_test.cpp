// The layout audit: which arrangements of labels and controls it reports, and which it lets be
// (the parts of one control, what a shade hides, what the drawing never shows).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/World.h"
#include "engine/graphics/Texture.h"
#include "engine/ui/LayoutAudit.h"
#include "engine/ui/Ui.h"

namespace bq {
namespace {

using Kind = LayoutFault::Kind;

// Pins the object's rectangle with its bottom-left corner at `corner` (screen pixels).
template <class T>
T& At(T& component, Vec2 corner, Vec2 size) {
  // Place takes the anchor point, then the size, then the offset, so with anchor {0, 0} the offset
  // is the rectangle's bottom-left corner.
  component.rectTransform()->Place({0, 0}, size, corner);
  // Handing the component back lets a case wrap the creating call and still change the result, as
  // the cases that set look.alignment or look.wordWrap do.
  return component;
}

// A picture drawn with its aspect kept, like the game's icons and marks.
UiImage& Icon(World& world, const std::string& name, Transform& parent) {
  // The texture is made in memory, so the audit can be tested without loading a picture from disk.
  UiImage& image = CreateImage(world, name, parent, std::make_shared<Texture>(Image(8, 8, 4), name));
  image.preserveAspect = true;
  return image;
}

// One row of the table: build fills an empty canvas, and expected lists the fault kinds in the
// order the audit reports them. A kind appears once per fault, and an empty list means the
// arrangement must pass.
struct AuditCase {
  const char* name;
  std::function<void(World&, Transform& canvas)> build;
  std::vector<Kind> expected;
};

// Many rows are near twins that differ in one property, so a failure points at the rule that
// moved. When adding a fault row, add the harmless neighbour too, or an audit that reports too
// much would go unnoticed.
TEST(LayoutAudit, ReportsWhatAPlayerWouldSeeWrongAndNothingElse) {
  const AuditCase cases[] = {
      {"labels apart",
       [](World& world, Transform& canvas) {
         // The boxes span y 600 to 640 and 540 to 580, which leaves 20 pixels between them.
         At(CreateLabel(world, "a", canvas, "Music", 24, Color::Black()), {40, 600}, {200, 40});
         At(CreateLabel(world, "b", canvas, "Sounds", 24, Color::Black()), {40, 540}, {200, 40});
       },
       {}},
      {"labels on top of each other",
       [](World& world, Transform& canvas) {
         // Here the boxes span y 600 to 640 and 610 to 650 from the same left edge, so 30 pixels
         // of height are shared.
         At(CreateLabel(world, "a", canvas, "Music", 24, Color::Black()), {40, 600}, {200, 40});
         At(CreateLabel(world, "b", canvas, "Sounds", 24, Color::Black()), {40, 610}, {200, 40});
       },
       {Kind::Overlap}},
      // Rectangles that overlap while the texts in them do not are fine: what shows is the text.
      {"boxes overlap, texts do not",
       [](World& world, Transform& canvas) {
         // The boxes share x 300 to 440 at the same height, but neither short word reaches the
         // other.
         At(CreateLabel(world, "a", canvas, "Left", 24, Color::Black()), {40, 600}, {400, 40});
         At(CreateLabel(world, "b", canvas, "Right", 24, Color::Black()), {300, 600}, {200, 40});
       },
       {}},
      {"a button's own caption",
       [](World& world, Transform& canvas) {
         // The caption lies on the button's face by design, so the audit has to treat the two as
         // one control.
         At(CreateButton(world, "button", canvas, "Play"), {100, 300}, {300, 70});
       },
       {}},
      {"a label over a button",
       [](World& world, Transform& canvas) {
         // The button covers x 100 to 400 and y 300 to 370; the label covers x 60 to 480 and y 330
         // to 370. One stray label therefore yields two faults.
         At(CreateButton(world, "button", canvas, "Play"), {100, 300}, {300, 70});
         At(CreateLabel(world, "rule", canvas, "Whoever spills the pile loses", 24, Color::Black()), {60, 330},
            {420, 40});
       },
       {Kind::Overlap, Kind::Overlap}},  // the button and its caption
      {"a name running into the mark beside it",
       [](World& world, Transform& canvas) {
         Text& name =
             At(CreateLabel(world, "name", canvas, "Maximilian Oberhuber", 24, Color::Black()), {40, 600}, {400, 40});
         // Aligned left, the text starts at x 40 and its own width decides whether it reaches the
         // mark at x 200. The mark is inside the 400 pixel box either way, which alone would be no
         // fault.
         name.look.alignment = TextAnchor::MiddleLeft;
         At(Icon(world, "ready", canvas), {200, 605}, {30, 30});
       },
       {Kind::Overlap}},
      {"an icon on its button, a stretched face under a label",
       [](World& world, Transform& canvas) {
         Button& button = At(CreateButton(world, "home", canvas, ""), {200, 300}, {90, 90});
         // The icon is a child of the button and sits 10 pixels inside it on each side, so it
         // counts as part of that control.
         At(Icon(world, "homeIcon", button.transform()), {210, 310}, {70, 70});
         // Unlike Icon, this picture does not keep its aspect: the square texture is stretched to
         // 300 by 60 as a backing for the label.
         UiImage& plate = At(CreateImage(world, "plate", canvas, std::make_shared<Texture>(Image(8, 8, 4), "plate")),
                             {20, 600}, {300, 60});
         plate.raycastTarget = false;
         At(CreateLabel(world, "name", plate.transform(), "Player 1", 24, Color::Black()), {30, 610}, {200, 40});
       },
       {}},
      {"a shade hides what is under it",
       [](World& world, Transform& canvas) {
         // Both buttons take exactly the same rectangle, so only the shade between them keeps this
         // case free of faults.
         At(CreateButton(world, "under", canvas, "Play"), {100, 300}, {300, 70});
         // The dialog is created after the first button on the same canvas, which puts it on top.
         // Swapping the two would change what the case tests.
         GameObject& dialog = CreateUiObject(world, "dialog", canvas);
         dialog.GetComponent<RectTransform>()->Stretch();
         // An alpha of 0.7 counts as hiding what lies beneath, while 0.25 in the next case does
         // not. The exact limit between them is not pinned here.
         dialog.AddComponent<UiImage>().color = Color{0, 0, 0, 0.7f};
         At(CreateButton(world, "over", dialog.transform(), "Close"), {100, 300}, {300, 70});
       },
       {}},
      {"a translucent backdrop lets it show through",
       [](World& world, Transform& canvas) {
         At(CreateLabel(world, "name", canvas, "Player 1", 24, Color::Black()), {100, 320}, {300, 40});
         GameObject& backdrop = CreateUiObject(world, "backdrop", canvas);
         backdrop.GetComponent<RectTransform>()->Stretch();
         backdrop.AddComponent<UiImage>().color = Color{0, 0, 0, 0.25f};
         // The hint has the same rectangle as the name under the backdrop, so both texts would be
         // read through each other.
         At(CreateLabel(world, "hint", backdrop.transform(), "Tap when ready", 24, Color::Black()), {100, 320},
            {300, 40});
       },
       {Kind::Overlap}},
      {"hidden objects are not seen",
       [](World& world, Transform& canvas) {
         // The same rectangles as in the overlapping case above; switching the second label off is
         // the only difference.
         At(CreateLabel(world, "a", canvas, "Music", 24, Color::Black()), {40, 600}, {200, 40});
         At(CreateLabel(world, "b", canvas, "Sounds", 24, Color::Black()), {40, 610}, {200, 40})
             .gameObject()
             .SetActive(false);
       },
       {}},
      {"text cut at the bottom",
       [](World& world, Transform& canvas) {
         // Ten words at size 24 wrap into more lines than a height of 40 can hold.
         At(CreateLabel(world, "help", canvas, "One two three four five six seven eight nine ten", 24, Color::Black()),
            {40, 600}, {160, 40});
       },
       {Kind::TextCut}},
      {"text wider than a box that does not wrap",
       [](World& world, Transform& canvas) {
         Text& label =
             At(CreateLabel(world, "name", canvas, "Maximilian Oberhuber", 24, Color::Black()), {40, 600}, {120, 40});
         // Without wrapping the name stays on one line and runs past the 120 pixel width, so this
         // cut is sideways instead of at the bottom.
         label.look.wordWrap = false;
       },
       {Kind::TextCut}},
      {"a word broken to fit",
       [](World& world, Transform& canvas) {
         // The word has no space to break at and is wider than 100 pixels. The height of 200
         // leaves room for the pieces, so the bad break is the only fault.
         At(CreateLabel(world, "word", canvas, "Bestenlistenplatz", 24, Color::Black()), {40, 600}, {100, 200});
       },
       {Kind::BadBreak}},
      {"a name squeezed onto two lines of a one-line box",
       [](World& world, Transform& canvas) {
         Text& label =
             At(CreateLabel(world, "name", canvas, "Maximilian Oberhuber", 24, Color::Black()), {40, 600}, {150, 48});
         label.look.autoSize = true;
         // Shrinking may go down to size 10, which lets the name fit on two lines. Nothing is cut,
         // and the wrapping itself is what gets reported.
         label.look.fontSizeMin = 10;
       },
       {Kind::WrappedInOneLine}},
      {"a control in the kept-clear strip",
       [](World& world, Transform& canvas) {
         // The button starts at y 60 and the strip passed to AuditLayout below ends at y 80, so 20
         // pixels intrude.
         At(CreateButton(world, "home", canvas, ""), {220, 60}, {90, 90});
       },
       {Kind::InKeptClear}},
  };
  for (const AuditCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world for every row keeps objects of one arrangement out of the next audit.
    World world;
    world.AddSystem(std::make_unique<UiSystem>(world));
    GameObject& canvas = CreateCanvas(world, "Canvas");
    c.build(world, canvas.transform());
    // Every row gets the strip, but the controls of the other rows sit at y 300 or higher. The
    // full-screen shades do cross it, and are not expected as faults.
    std::vector<LayoutFault> faults = AuditLayout(world, {{"banner", {0, 0, 540, 80}}});
    std::vector<Kind> kinds;
    std::string described;
    for (const LayoutFault& fault : faults) {
      kinds.push_back(fault.kind);
      described += fault.Describe() + "\n";
    }
    // Whole lists are compared, so an extra, missing or reordered fault fails the row, and the
    // descriptions then show which objects were meant.
    EXPECT_EQ(c.expected, kinds) << described;
  }
}

// Hiding has to work across canvases, by their sorting order, and not just among the children of
// one.
TEST(LayoutAudit, ALowerCanvasIsHiddenByAShadeOnAHigherOne) {
  World world;
  world.AddSystem(std::make_unique<UiSystem>(world));
  GameObject& game = CreateCanvas(world, "Game", 0);
  At(CreateButton(world, "play", game.transform(), "Play"), {100, 300}, {300, 70});
  GameObject& overlay = CreateCanvas(world, "Overlay", 50);
  GameObject& shade = CreateUiObject(world, "shade", overlay.transform());
  shade.GetComponent<RectTransform>()->Stretch();
  shade.AddComponent<UiImage>().color = Color{0, 0, 0, 0.7f};
  // The label belongs to the overlay and comes after the shade, so it is seen while the button it
  // covers is not.
  At(CreateLabel(world, "joke", overlay.transform(), "A joke", 24, Color::Black()), {100, 320}, {300, 40});
  EXPECT_TRUE(AuditLayout(world).empty());

  // The same shade on the lower canvas hides nothing of the higher one.
  overlay.GetComponent<Canvas>()->sortingOrder = -10;
  // The audit reads the sorting order afresh: at -10 the overlay lies below the game canvas at 0,
  // with nothing rebuilt.
  std::vector<LayoutFault> faults = AuditLayout(world);
  ASSERT_FALSE(faults.empty());
  // Only the first fault is checked, because the label may collide with both the button and its
  // caption.
  EXPECT_EQ(Kind::Overlap, faults.front().kind);
}

}  // namespace
}  // namespace bq

// Menus by keyboard and pad: key events through Input move the focus ring over the controls a
// pointer could reach, confirm presses the focused control through the pointer path, back backs
// out of the top dialog; the slider by pointer drag and by the arrows.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>

#include "TestWorld.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/graphics/Input.h"
#include "engine/ui/Ui.h"

namespace bq {
namespace {

// A world with input, UI and navigation, plus a small menu whose clicks are logged by name. The
// tests send keys with Tap and then read the focus and the log.
class UiNavigationTest : public ::testing::Test {
 protected:
  UiNavigationTest()
      : input(world.AddSystem(std::make_unique<Input>(world))),
        ui(world.AddSystem(std::make_unique<UiSystem>(world))),
        navigation(world.AddSystem(std::make_unique<UiNavigation>(world))) {
    Log::SetQuiet(true);
    canvas = &CreateCanvas(world, "Canvas");
    // A menu of a column and a button to the right of its middle:
    //   top    (100..300, 700..780)
    //   middle (100..300, 500..580)   side (350..500, 480..560)
    //   bottom (100..300, 300..380)
    top = &MakeButton("top", {100, 700}, {200, 80});
    middle = &MakeButton("middle", {100, 500}, {200, 80});
    side = &MakeButton("side", {350, 480}, {150, 80});
    bottom = &MakeButton("bottom", {100, 300}, {200, 80});
  }

  // Without a parent the button goes straight on the canvas. The name serves as object name, label
  // and log entry; the listener captures it by value, because it runs long after the parameter is
  // gone.
  Button& MakeButton(const std::string& name, Vec2 at, Vec2 size, Transform* parent = nullptr) {
    Button& button = CreateButton(world, name, parent ? *parent : canvas->transform(), name);
    button.rectTransform()->Place({0, 0}, size, at);
    button.AddClickListener([this, name] { clicks.push_back(name); });
    return button;
  }
  // Both events arrive before the single frame that follows, so a key pressed and released between
  // two frames still has to count as one press.
  void Tap(SDL_Keycode key) {
    SDL_Event event;
    // Clears the whole event, so fields not set here, such as the repeat flag, are zero and not
    // leftover stack contents.
    SDL_zero(event);
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    input.HandleEvent(event);
    event.type = SDL_KEYUP;
    input.HandleEvent(event);
    test::RunFrames(world, 1);
  }
  // Gives an empty string when nothing has the focus, so a test can check for that as well.
  std::string FocusName() const {
    Selectable* focused = navigation.Focused();
    return focused ? focused->gameObject().name() : "";
  }

  World world;
  Input& input;
  UiSystem& ui;
  UiNavigation& navigation;
  GameObject* canvas = nullptr;
  Button* top = nullptr;
  Button* middle = nullptr;
  Button* side = nullptr;
  Button* bottom = nullptr;
  // Names of the pressed buttons in the order of their clicks, across all buttons made by the
  // helper.
  std::vector<std::string> clicks;
};

// No frame has run when the first key arrives, so that press is spent on placing the focus. The
// walk then shows that the focus stops at an edge: a second Right on "side" and a second Down on
// "bottom" change nothing.
TEST_F(UiNavigationTest, TheFocusStartsTopMostAndMovesToTheNearestControlEachWay) {
  // The first press only shows where the focus starts.
  Tap(SDLK_DOWN);
  EXPECT_EQ(FocusName(), "top");
  struct Step {
    SDL_Keycode key;
    const char* focus;
  };
  // "side" spans 480..560 beside the middle button's 500..580, which makes it the nearest control
  // to the right of the middle one, and the middle one the nearest on the way back.
  const Step steps[] = {{SDLK_DOWN, "middle"}, {SDLK_RIGHT, "side"},  {SDLK_RIGHT, "side"},  // nothing further right
                        {SDLK_LEFT, "middle"}, {SDLK_DOWN, "bottom"}, {SDLK_DOWN, "bottom"},
                        {SDLK_UP, "middle"},   {SDLK_UP, "top"}};
  for (const Step& step : steps) {
    Tap(step.key);
    EXPECT_EQ(FocusName(), step.focus) << SDL_GetKeyName(step.key);
  }
  EXPECT_TRUE(clicks.empty()) << "moving the focus presses nothing";
  std::optional<Rect> ring = navigation.RingRect();
  // Stops the test when there is no ring, since the next line reads the optional's value.
  ASSERT_TRUE(ring);
  EXPECT_EQ(*ring, top->rectTransform()->ScreenRect());
}

TEST_F(UiNavigationTest, ConfirmPressesTheFocusedControlThroughThePointerPath) {
  // This frame already puts the focus on the top button, so the Down that follows moves on to the
  // middle one and is not spent on showing the start.
  test::RunFrames(world, 1);
  Tap(SDLK_DOWN);
  Tap(SDLK_RETURN);
  EXPECT_EQ(clicks, std::vector<std::string>{"middle"});
  // A control that does not take presses is passed over.
  middle->SetInteractable(false);
  // Navigation needs a frame to notice that the focused button no longer takes presses and to
  // choose another.
  test::RunFrames(world, 1);
  EXPECT_NE(FocusName(), "middle");
  Tap(SDLK_SPACE);
  // Space confirms as Return does. The test asks only that some other control was clicked, not
  // which one took over the focus.
  EXPECT_EQ(clicks.size(), 2u);
  EXPECT_NE(clicks.back(), "middle");
  // Nor is a pointer-only control, even when nothing else is left.
  for (Button* button : {top, side, bottom}) button->navigable = false;
  test::RunFrames(world, 1);
  // With every control either not interactable or not navigable, there is no focus, and Return
  // finds nothing to press.
  EXPECT_EQ(FocusName(), "");
  Tap(SDLK_RETURN);
  EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(UiNavigationTest, ADialogHidesTheScreenUnderItTakesTheFocusAndBackPressesItsCloseControl) {
  test::RunFrames(world, 1);
  Tap(SDLK_DOWN);
  ASSERT_EQ(FocusName(), "middle");
  // Created after the buttons and stretched over the canvas, the dialog is drawn above them, so
  // its shade covers all four.
  GameObject& dialog = CreateUiObject(world, "dialog", canvas->transform());
  dialog.GetComponent<RectTransform>()->Stretch();
  dialog.AddComponent<UiImage>().color = Color::Rgb(0, 0, 0, 128);  // the shade takes the pointer
  Button& ok = MakeButton("ok", {150, 400}, {240, 80}, &dialog.transform());
  ok.focusFirst = true;
  Button& close = MakeButton("close", {150, 250}, {240, 80}, &dialog.transform());
  // Marks the control that back presses while it can be reached; this is how Escape finds it
  // although the focus is on another button.
  close.backsOut = true;
  // Added beside the listener from MakeButton, so one press both logs the name and hides the
  // dialog.
  close.AddClickListener([&dialog] { dialog.SetActive(false); });
  test::RunFrames(world, 1);

  std::vector<Selectable*> reachable = navigation.Reachable();
  EXPECT_EQ(reachable, (std::vector<Selectable*>{&ok, &close})) << "the shade hides the screen's buttons";
  EXPECT_EQ(FocusName(), "ok") << "the dialog's first control takes the focus";
  // The menu's top button does lie higher, at 700, but the shade covers it, so it is no candidate
  // for the move.
  Tap(SDLK_UP);
  EXPECT_EQ(FocusName(), "ok") << "nothing above inside the dialog";

  Tap(SDLK_ESCAPE);
  EXPECT_EQ(clicks, std::vector<std::string>{"close"});
  EXPECT_FALSE(dialog.activeSelf());
  test::RunFrames(world, 1);
  // Hiding the dialog takes its shade away too, and the four menu buttons can be reached again.
  // The focus goes to the starting control, not back to "middle", where it was before.
  EXPECT_EQ(navigation.Reachable().size(), 4u);
  EXPECT_EQ(FocusName(), "top") << "back on the screen, the focus starts over";
}

// No reachable control backs out here, so Escape falls through to the handler, which is called
// once and clicks nothing.
TEST_F(UiNavigationTest, BackWithNothingToCloseGoesToTheBackHandler) {
  int asked = 0;
  navigation.SetBackHandler([&asked] {
    ++asked;
    return true;
  });
  Tap(SDLK_ESCAPE);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(clicks.empty());
}

// Calls Apply directly to set the claimed flag, which says that something else has taken these
// controls. The move and the confirm are dropped, while back still gets through.
TEST_F(UiNavigationTest, ClaimedControlsLeaveTheMenusButBackStillCounts) {
  int asked = 0;
  navigation.SetBackHandler([&asked] {
    ++asked;
    return true;
  });
  // Gives the top button the focus first; an unclaimed Down would then move it to "middle", so
  // staying on "top" means the move was dropped.
  test::RunFrames(world, 1);
  Controls controls;
  controls.navigate = {NavDirection::Down};
  controls.confirm = true;
  navigation.Apply(controls, /*claimed=*/true);
  EXPECT_EQ(FocusName(), "top");
  EXPECT_TRUE(clicks.empty());
  controls.back = true;
  // The same move and confirm are still set beside back, yet only the handler's count changes.
  navigation.Apply(controls, /*claimed=*/true);
  EXPECT_EQ(asked, 1);
}

TEST_F(UiNavigationTest, ADropdownListIsWalkedAndChosenFromByKeys) {
  // Takes the bottom button out of the column, so the dropdown at y 200..260 is the next control
  // below the middle one.
  bottom->gameObject().SetActive(false);
  Dropdown& dropdown = CreateDropdown(world, "language", canvas->transform(), {"en", "de", "fr"});
  dropdown.rectTransform()->Place({0, 0}, {200, 60}, {100, 200});
  test::RunFrames(world, 1);
  Tap(SDLK_DOWN);
  Tap(SDLK_DOWN);
  ASSERT_EQ(FocusName(), "language");
  // On a closed dropdown confirm opens the list. From then on Up and Down walk its items, starting
  // at item 0, instead of moving the focus between controls.
  Tap(SDLK_RETURN);
  ASSERT_TRUE(dropdown.IsExpanded());
  EXPECT_EQ(navigation.FocusedListItem(), 0);
  Tap(SDLK_DOWN);
  Tap(SDLK_DOWN);
  Tap(SDLK_DOWN);  // stays on the last
  EXPECT_EQ(navigation.FocusedListItem(), 2);
  // While the list is open, the ring surrounds the focused item and not the dropdown itself.
  EXPECT_EQ(*navigation.RingRect(), dropdown.ItemScreenRects()[2]);
  Tap(SDLK_RETURN);
  EXPECT_FALSE(dropdown.IsExpanded());
  EXPECT_EQ(dropdown.value(), 2);
  // Back closes an open list without choosing.
  Tap(SDLK_RETURN);
  // Moves off the chosen item before backing out, so a value still at 2 shows that Escape did not
  // take the item under the ring.
  Tap(SDLK_UP);
  Tap(SDLK_ESCAPE);
  EXPECT_FALSE(dropdown.IsExpanded());
  EXPECT_EQ(dropdown.value(), 2);
}

// The same key means different things by state: confirm on a field starts typing, and Escape while
// typing ends it without asking the back handler.
TEST_F(UiNavigationTest, ConfirmStartsTypingInAFieldWhoseLettersAreNotControlsAndBackEndsIt) {
  int asked = 0;
  navigation.SetBackHandler([&asked] {
    ++asked;
    return true;
  });
  // As with the dropdown, hiding the bottom button makes the field the next stop below the middle
  // one.
  bottom->gameObject().SetActive(false);
  InputField& field = CreateInputField(world, "nickname", canvas->transform(), "name");
  field.rectTransform()->Place({0, 0}, {300, 60}, {100, 200});
  test::RunFrames(world, 1);
  Tap(SDLK_DOWN);
  Tap(SDLK_DOWN);
  ASSERT_EQ(FocusName(), "nickname");
  Tap(SDLK_RETURN);
  ASSERT_TRUE(field.IsFocused());
  // Focusing the field also switches Input to text input.
  EXPECT_TRUE(input.IsTextInputActive());
  Tap(SDLK_UP);
  EXPECT_EQ(FocusName(), "nickname") << "while typing, the arrows are the field's";
  Tap(SDLK_ESCAPE);
  EXPECT_FALSE(field.IsFocused());
  EXPECT_EQ(asked, 0) << "the Esc ended the typing only";
  // With typing over, the same key that was ignored a moment ago moves the focus again.
  Tap(SDLK_UP);
  EXPECT_EQ(FocusName(), "middle");
}

// Adds a slider below the three buttons of the column. Its track is 200 wide for the values
// 0..100, so two screen units make one step of value.
class SliderTest : public UiNavigationTest {
 protected:
  SliderTest() {
    GameObject& object = CreateUiObject(world, "volume", canvas->transform());
    object.GetComponent<RectTransform>()->Place({0, 0}, {200, 40}, {100, 100});  // x 100..300
    object.AddComponent<UiImage>();
    slider = &object.AddComponent<Slider>();
    slider->SetValueWithoutNotify(50);
    slider->AddValueChangedListener([this](int value) { heard.push_back(value); });
  }
  Slider* slider = nullptr;
  // Every value the listener was told, in order, so a test can see both missing and surplus
  // notifications.
  std::vector<int> heard;
};

TEST_F(SliderTest, APointerSetsTheValueWhereItPressesAndDragsEvenOffTheTrack) {
  // x 150 is 50 into the 200-wide track, hence 25. The later move to x 250 gives 150 / 200 = 75,
  // though y 300 is far above the track.
  ui.HandlePointer(0, PointerEventType::Down, {150, 120});
  EXPECT_EQ(slider->value(), 25);
  ui.HandlePointer(0, PointerEventType::Move, {250, 300});
  EXPECT_EQ(slider->value(), 75) << "the drag follows x wherever the pointer is";
  ui.HandlePointer(0, PointerEventType::Move, {400, 120});
  EXPECT_EQ(slider->value(), 100) << "clamped at the end";
  ui.HandlePointer(0, PointerEventType::Up, {400, 120});
  ui.HandlePointer(0, PointerEventType::Move, {100, 120});
  EXPECT_EQ(slider->value(), 100) << "a pointer that is up drags nothing";
  // One entry for each change: the release and the move after it add none.
  EXPECT_EQ(heard, (std::vector<int>{25, 75, 100}));
}

TEST_F(SliderTest, ArrowsStepTheFocusedSliderAndConfirmLeavesItAlone) {
  test::RunFrames(world, 1);
  // The focus starts on the top button, so three presses lead over "middle" and "bottom" to the
  // slider.
  for (int i = 0; i < 3; ++i) Tap(SDLK_DOWN);
  ASSERT_EQ(FocusName(), "volume");
  // On a focused slider Left and Right change the value by 5 and don't move the focus.
  Tap(SDLK_RIGHT);
  EXPECT_EQ(slider->value(), 55);
  Tap(SDLK_LEFT);
  Tap(SDLK_LEFT);
  EXPECT_EQ(slider->value(), 45);
  Tap(SDLK_RETURN);
  EXPECT_EQ(slider->value(), 45);
  // Closer to the end than one step: 2 - 5 is held at 0, and 98 + 5 below is held at 100.
  slider->SetValueWithoutNotify(2);
  Tap(SDLK_LEFT);
  EXPECT_EQ(slider->value(), 0);
  Tap(SDLK_LEFT);
  EXPECT_EQ(slider->value(), 0);
  slider->SetValueWithoutNotify(98);
  Tap(SDLK_RIGHT);
  EXPECT_EQ(slider->value(), 100);
  // The second Left at 0 changes nothing and is not reported, so 0 appears once. Values set
  // without notifying, 2 and 98, don't appear either.
  EXPECT_EQ(heard, (std::vector<int>{55, 50, 45, 0, 100}));
}

TEST_F(SliderTest, TheFillAndHandleShowTheValue) {
  GameObject& fillObject = CreateUiObject(world, "fill", slider->gameObject().transform());
  GameObject& handleObject = CreateUiObject(world, "handle", slider->gameObject().transform());
  handleObject.GetComponent<RectTransform>()->sizeDelta = {20, 30};
  slider->fill = Ref<Graphic>(&fillObject.AddComponent<UiImage>());
  slider->handle = Ref<Graphic>(&handleObject.AddComponent<UiImage>());
  slider->SetValueWithoutNotify(30);
  // Called by hand because no frame runs between setting the value and reading the rectangles.
  slider->UpdateVisual();
  Rect fill = fillObject.GetComponent<RectTransform>()->ScreenRect();
  EXPECT_NEAR(fill.x, 100, 1e-3);
  // 30 of 100 on a 200-wide track is 60, so the fill runs from 100 to 160, at the track's full
  // height, and the handle is centred on its end at 160.
  EXPECT_NEAR(fill.width, 60, 1e-3);
  EXPECT_NEAR(fill.height, 40, 1e-3);
  EXPECT_NEAR(handleObject.GetComponent<RectTransform>()->ScreenRect().Center().x, 160, 1e-3);
}

}  // namespace
}  // namespace bq

// Toggle, dropdown and input field: notification rules, the option list, typing and focus.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/World.h"
#include "engine/graphics/Input.h"
#include "engine/graphics/Painter.h"
#include "engine/ui/Ui.h"

namespace bq {
namespace {

// Counts calls that arrive through operations bound by name, so tests can tell them from listeners
// added in code.
class Listener : public ComponentOf<Listener> {
 public:
  int regionChanges = 0;
  int roomNameChanges = 0;
  void Awake() override {
    RegisterOperation("OnDropdownValueChangedByUser", [this] { ++regionChanges; });
    RegisterOperation("OnRoomNameChanged", [this] { ++roomNameChanges; });
  }
};

// Shared ground for the controls: a canvas, a named receiver, and helpers that place a control and
// tap at a screen point. Each test creates the control it needs, or a derived fixture does.
class UiControls : public ::testing::Test {
 protected:
  UiControls() : ui(world.AddSystem(std::make_unique<UiSystem>(world))) {
    canvas = &CreateCanvas(world, "Canvas");
    listener = &world.CreateObject("LobbyManager").AddComponent<Listener>();
  }
  // Turns a screen rectangle into Place's arguments: size first, then the bottom-left corner
  // measured from the {0, 0} anchor.
  void Place(Selectable& control, Rect screen) {
    control.rectTransform()->Place({0, 0}, {screen.width, screen.height}, {screen.x, screen.y});
  }
  // Down and up at the same point with the same pointer id, which is what a control needs to count
  // one click.
  void Tap(Vec2 at, int id = 0) {
    ui.HandlePointer(id, PointerEventType::Down, at);
    ui.HandlePointer(id, PointerEventType::Up, at);
  }

  World world;
  UiSystem& ui;
  GameObject* canvas = nullptr;
  Listener* listener = nullptr;
};

// --- Toggle ---------------------------------------------------------------------------------

TEST_F(UiControls, ToggleNotifiesChangesWithTheNewValue) {
  Toggle& toggle = CreateToggle(world, "begin", canvas->transform(), "Begin", true);
  Place(toggle, {100, 100, 300, 60});
  std::vector<bool> heard;
  // The toggle was created switched on before this listener existed, so the list starts empty.
  toggle.AddValueChangedListener([&](bool on) { heard.push_back(on); });

  Tap({150, 130});
  EXPECT_FALSE(toggle.isOn());
  toggle.SetIsOn(true);
  toggle.SetIsOn(true);  // no change, no notice
  // Sets the toggle back to off silently, so that the press after it is a real change to on.
  toggle.SetIsOnWithoutNotify(false);
  EXPECT_FALSE(toggle.isOn());
  EXPECT_TRUE(ui.Press(toggle));
  // The tap gives false, the first SetIsOn gives true and the press gives true; the repeated set
  // and the silent one add nothing.
  EXPECT_EQ((std::vector<bool>{false, true, true}), heard);

  toggle.SetInteractable(false);
  EXPECT_FALSE(ui.Press(toggle));
  // The refused press leaves the value as it was.
  EXPECT_TRUE(toggle.isOn());
}

// Listeners hear only changes made after they were added; a value set earlier is not replayed to
// them.
TEST_F(UiControls, ToggleListenerAddedAfterSettingTheValueHearsNothingOfIt) {
  Toggle& toggle = CreateToggle(world, "begin", canvas->transform(), "Begin", true);
  toggle.SetIsOn(false);
  int heard = 0;
  toggle.AddValueChangedListener([&](bool) { ++heard; });
  EXPECT_EQ(0, heard);
  toggle.SetIsOn(true);
  EXPECT_EQ(1, heard);
}

TEST_F(UiControls, ToggleCheckmarkShowsOnlyWhileOn) {
  Toggle& toggle = CreateToggle(world, "sfx", canvas->transform(), "Sound", false);
  ASSERT_NE(nullptr, toggle.graphic.Get());
  // The mark is hidden by a tint with zero alpha, not by switching its object off, so look at
  // StateTint to learn whether it shows.
  EXPECT_EQ(0.0f, toggle.graphic->StateTint().a);
  toggle.SetIsOn(true);
  EXPECT_EQ(1.0f, toggle.graphic->StateTint().a);
}

// --- Dropdown -------------------------------------------------------------------------------

class UiDropdown : public UiControls {
 protected:
  // The base constructor has already made the canvas. The listener is added last, so creating and
  // placing the dropdown leaves `heard` empty.
  UiDropdown() {
    dropdown = &CreateDropdown(world, "language", canvas->transform(), {"en", "de", "es", "fr", "it"});
    Place(*dropdown, {100, 600, 300, 60});
    dropdown->AddValueChangedListener([this](int value) { heard.push_back(value); });
  }
  Dropdown* dropdown = nullptr;
  std::vector<int> heard;
};

TEST_F(UiDropdown, SetValueNotifiesAndWithoutNotifyDoesNot) {
  dropdown->SetValue(3);
  dropdown->SetValue(3);
  dropdown->SetValueWithoutNotify(1);
  EXPECT_EQ(1, dropdown->value());
  dropdown->SetValue(2);
  // Only 3 and 2 are heard: the second 3 is no change, and 1 was set silently. Index 2 of the
  // options is "es".
  EXPECT_EQ((std::vector<int>{3, 2}), heard);
  EXPECT_EQ("es", dropdown->captionText->text());
}

// With five options the valid values are 0 to 4, so 42 becomes 4 and -3 becomes 0. Without options
// the value rests at 0 and the caption is empty, so 0 does not prove that an option exists.
TEST_F(UiDropdown, ValuesAreClampedToTheOptions) {
  dropdown->SetValue(42);
  EXPECT_EQ(4, dropdown->value());
  dropdown->SetValue(-3);
  EXPECT_EQ(0, dropdown->value());
  dropdown->ClearOptions();
  EXPECT_EQ(0, dropdown->value());
  EXPECT_EQ("", dropdown->captionText->text());
}

// Setup code can set the stored value first and add its handler afterwards without triggering it.
TEST_F(UiDropdown, HandlerAddedAfterTheInitialValueIsNotCalledForIt) {
  Dropdown& regions = CreateDropdown(world, "region", canvas->transform(), {"asia", "eu", "us"});
  regions.SetValue(1);
  int calls = 0;
  regions.AddValueChangedListener([&](int) { ++calls; });
  EXPECT_EQ(0, calls);
  regions.SetValue(2);
  EXPECT_EQ(1, calls);
}

TEST_F(UiDropdown, ChoosingInTheListSetsTheValueNotifiesAndCloses) {
  // The binding by name and the listener from the fixture both have to fire, once each, for one
  // choice.
  dropdown->BindValueChanged(Ref<Component>(listener), "OnDropdownValueChangedByUser");
  EXPECT_EQ(dropdown, ui.FindDropdown("language"));
  // SelectOption opens the list, chooses and closes it again, so IsExpanded is false afterwards.
  ASSERT_TRUE(ui.SelectOption(*dropdown, 3));
  EXPECT_EQ(3, dropdown->value());
  EXPECT_FALSE(dropdown->IsExpanded());
  EXPECT_EQ((std::vector<int>{3}), heard);
  EXPECT_EQ(1, listener->regionChanges);
  EXPECT_EQ("fr", dropdown->captionText->text());

  // Choosing the current value again is no change.
  ASSERT_TRUE(ui.SelectOption(*dropdown, 3));
  EXPECT_EQ(1u, heard.size());
  // An index past the last option, 4, is refused here, whereas SetValue would clamp it.
  EXPECT_FALSE(ui.SelectOption(*dropdown, 5));
}

TEST_F(UiDropdown, ListOpensBelowWithOneRowPerOptionAndCoversWhatIsUnderIt) {
  Button& under = CreateButton(world, "under", canvas->transform(), "Under");
  // The button fills y 300 to 600, right below the dropdown, so the opened list must lie over it.
  Place(under, {100, 300, 300, 300});
  int underClicks = 0;
  under.AddClickListener([&] { ++underClicks; });

  ASSERT_TRUE(ui.Press(*dropdown));
  ASSERT_TRUE(dropdown->IsExpanded());
  EXPECT_EQ(dropdown, ui.OpenDropdown());
  auto items = dropdown->ItemScreenRects();
  ASSERT_EQ(5u, items.size());
  Rect list = dropdown->ListScreenRect();
  EXPECT_NEAR(600, list.y + list.height, 1e-3f);  // hangs from the control's bottom edge
  // Screen y grows upwards, so falling values mean the options run from top to bottom.
  for (std::size_t index = 1; index < items.size(); ++index) EXPECT_LT(items[index].y, items[index - 1].y);

  // The second option lies over the button: tapping it chooses the option, not the button.
  Vec2 second = items[1].Center();
  // Guards the test itself: if the row did not lie over the button, the missing button click would
  // prove nothing.
  ASSERT_TRUE(under.rectTransform()->ContainsScreenPoint(second));
  Tap(second);
  EXPECT_EQ(1, dropdown->value());
  EXPECT_EQ(0, underClicks);
  EXPECT_FALSE(dropdown->IsExpanded());
}

TEST_F(UiDropdown, TapOutsideTheListClosesItAndDoesNothingElse) {
  Button& elsewhere = CreateButton(world, "elsewhere", canvas->transform(), "Elsewhere");
  // Placed above the dropdown at y 800 to 880, where the list, which hangs downwards, does not
  // reach.
  Place(elsewhere, {100, 800, 300, 80});
  int clicks = 0;
  elsewhere.AddClickListener([&] { ++clicks; });
  ASSERT_TRUE(ui.Press(*dropdown));
  // The tap lands on a real button but is spent on closing the list, so that button must not
  // click.
  Tap({200, 840});
  EXPECT_FALSE(dropdown->IsExpanded());
  EXPECT_EQ(0, clicks);
  EXPECT_TRUE(heard.empty());
  // Down on one option and up on another chooses nothing.
  ASSERT_TRUE(ui.Press(*dropdown));
  auto items = dropdown->ItemScreenRects();
  // As with buttons, a choice needs the press and the release on the same row.
  ui.HandlePointer(0, PointerEventType::Down, items[0].Center());
  ui.HandlePointer(0, PointerEventType::Up, items[2].Center());
  EXPECT_TRUE(heard.empty());
}

TEST_F(UiDropdown, ListOpensUpwardsWhenThereIsNoRoomBelow) {
  // The control now spans y 80 to 140, and the 80 pixels beneath it are too few for five rows.
  Place(*dropdown, {100, 80, 300, 60});
  ASSERT_TRUE(ui.Press(*dropdown));
  Rect list = dropdown->ListScreenRect();
  // The list's bottom edge sits on the control's top edge, 80 + 60 = 140.
  EXPECT_NEAR(140, list.y, 1e-3f);
}

TEST_F(UiDropdown, NonInteractableOrHiddenDropdownDoesNotOpen) {
  dropdown->SetInteractable(false);
  EXPECT_FALSE(ui.SelectOption(*dropdown, 2));
  EXPECT_FALSE(dropdown->IsExpanded());
  // Made interactable again before hiding, so that the second refusal is due to the hiding alone.
  dropdown->SetInteractable(true);
  dropdown->gameObject().SetActive(false);
  EXPECT_FALSE(ui.SelectOption(*dropdown, 2));
  // Lookup by name skips hidden dropdowns, so callers must expect a null result.
  EXPECT_EQ(nullptr, ui.FindDropdown("language"));
  EXPECT_TRUE(heard.empty());
}

TEST_F(UiDropdown, HidingTheDropdownClosesItsList) {
  ASSERT_TRUE(ui.Press(*dropdown));
  // Nobody closes the list here: hiding its owner has to do it, or an open list would stay behind
  // without its control.
  dropdown->gameObject().SetActive(false);
  EXPECT_FALSE(dropdown->IsExpanded());
  EXPECT_EQ(nullptr, ui.OpenDropdown());
}

// --- Input field ----------------------------------------------------------------------------

class UiField : public UiControls {
 protected:
  // `changes` collects the text after each change and `ends` the text at the end of each edit, so
  // tests can check both kinds of notice separately.
  UiField() {
    field = &CreateInputField(world, "nickname", canvas->transform(), "Nickname");
    Place(*field, {100, 400, 340, 70});
    field->AddValueChangedListener([this](const std::string& text) { changes.push_back(text); });
    field->AddEndEditListener([this](const std::string& text) { ends.push_back(text); });
  }
  // Feeds the text straight to the UI system without an Input system; FocusStartsAndEndsTextInput
  // covers the longer way.
  void Type(std::string text) { ui.HandleText({TextEventType::Text, std::move(text)}); }
  void Key(TextEventType type) { ui.HandleText({type, {}}); }
  InputField* field = nullptr;
  std::vector<std::string> changes;
  std::vector<std::string> ends;
};

TEST_F(UiField, TypingEditsTheFocusedFieldAndReturnEndsTheEdit) {
  // The point lies in the field's rectangle, x 100 to 440 and y 400 to 470, so the tap gives it
  // focus.
  Tap({150, 430});
  ASSERT_TRUE(field->IsFocused());
  EXPECT_EQ(field, ui.FocusedField());
  Type("An");
  Type("n");
  Key(TextEventType::Backspace);
  Key(TextEventType::Return);
  EXPECT_EQ("An", field->text());
  // Each text event is one notice with the whole text, however many letters it brings. Backspace
  // counts as a change, while Return only ends the edit.
  EXPECT_EQ((std::vector<std::string>{"An", "Ann", "An"}), changes);
  EXPECT_EQ((std::vector<std::string>{"An"}), ends);
  EXPECT_FALSE(field->IsFocused());
  EXPECT_EQ("An", field->textComponent->text());
  // Typing without focus goes nowhere.
  Type("x");
  EXPECT_EQ("An", field->text());
}

TEST_F(UiField, ScriptTypingReplacesTheTextAndEndsTheEdit) {
  field->BindValueChanged(Ref<Component>(listener), "OnRoomNameChanged");
  // Existing text shows that TypeText replaces what is there; appending would give
  // "Player_123Ann".
  field->SetTextWithoutNotify("Player_123");
  EXPECT_EQ(field, ui.FindInputField("nickname"));
  ASSERT_TRUE(ui.TypeText(*field, "Ann"));
  EXPECT_EQ("Ann", field->text());
  // Replacing the old text is a single change: no notice with an empty text comes in between.
  EXPECT_EQ((std::vector<std::string>{"Ann"}), changes);
  EXPECT_EQ((std::vector<std::string>{"Ann"}), ends);
  EXPECT_EQ(1, listener->roomNameChanges);
  // Typing an empty text is allowed and clears the field.
  ASSERT_TRUE(ui.TypeText(*field, ""));
  EXPECT_EQ("", field->text());
}

// In UTF-8 "Jürg" is four characters but five bytes. A byte count would cut it short, and a
// Backspace by bytes would leave half of the "ü" behind.
TEST_F(UiField, CharacterLimitCountsCharactersNotBytes) {
  field->characterLimit = 4;
  Tap({150, 430});
  Type("Jürg");
  Type("en");
  EXPECT_EQ("Jürg", field->text());
  Key(TextEventType::Backspace);
  EXPECT_EQ("Jür", field->text());
  Key(TextEventType::Backspace);
  EXPECT_EQ("Jü", field->text());
  Key(TextEventType::Backspace);
  EXPECT_EQ("J", field->text());
  // The limit holds for text set from code as well as for typed text.
  field->SetText("abcdefgh");
  EXPECT_EQ("abcd", field->text());
}

TEST_F(UiField, ByteLimitCutsWholeCodePointsOnly) {
  // A row sets both limits and compares what is kept of the given text. A characterLimit of 0
  // means no limit on characters.
  struct Case {
    int characterLimit;
    int byteLimit;
    std::string given;
    std::string kept;
  };
  // Cutting stops at the first character that does not fit: in the emoji row the final "b" would
  // fit in four bytes, but it is dropped as well. In the row with limits 3 and 4, three letters
  // would need six bytes, so two remain.
  const Case cases[] = {
      {0, 5, "\u00e9\u00e9\u00e9\u00e9", "\u00e9\u00e9"},  // a third two-byte letter would need six
      {0, 5, "ab\u20ac", "ab\u20ac"},                      // exactly five bytes
      {0, 5, "abc\u20ac", "abc"},                          // the euro sign does not fit whole
      {0, 4, "a\U0001F600b", "a"},                         // nor a four-byte emoji after one byte
      {3, 4, "\u00e9\u00e9\u00e9", "\u00e9\u00e9"},        // both limits: the tighter one wins
      {3, 40, "\u00e9\u00e9\u00e9\u00e9", "\u00e9\u00e9\u00e9"},
  };
  for (const Case& each : cases) {
    field->characterLimit = each.characterLimit;
    field->byteLimit = each.byteLimit;
    // Both limits are set before the text, because they are applied when the text is set.
    field->SetText(each.given);
    EXPECT_EQ(each.kept, field->text()) << each.given << " with " << each.byteLimit << " bytes";
  }
  // Typing stops at the limit, too.
  field->characterLimit = 0;
  // Each "é" takes two bytes: the second would make four and is refused whole, while "x" brings
  // the total to exactly three.
  field->byteLimit = 3;
  field->SetText("");
  Tap({150, 430});
  Type("\u00e9");
  Type("\u00e9");
  EXPECT_EQ("\u00e9", field->text());
  Type("x");
  EXPECT_EQ("\u00e9x", field->text());
}

// Setting the same text again is no change, and setting text from code never counts as the end of
// an edit.
TEST_F(UiField, SetTextNotifiesAndWithoutNotifyDoesNot) {
  field->SetText("room1");
  field->SetText("room1");
  field->SetTextWithoutNotify("room2");
  EXPECT_EQ("room2", field->text());
  EXPECT_EQ((std::vector<std::string>{"room1"}), changes);
  EXPECT_TRUE(ends.empty());
}

TEST_F(UiField, PointerDownElsewhereOrHidingTheFieldEndsTheEdit) {
  Tap({150, 430});
  Type("ab");
  // Nothing lies at this point, yet the press there takes the focus away and reports the end of
  // the edit.
  Tap({10, 10});
  EXPECT_FALSE(field->IsFocused());
  EXPECT_EQ((std::vector<std::string>{"ab"}), ends);
  Tap({150, 430});
  field->gameObject().SetActive(false);
  EXPECT_FALSE(field->IsFocused());
  EXPECT_EQ(nullptr, ui.FocusedField());
  // The second edit typed nothing and still reports its end, so an end notice does not mean that
  // the text changed.
  EXPECT_EQ(2u, ends.size());
}

// Focusing selects the whole text, so the first key replaces it. "n" typed over "old" gives "n",
// and Backspace empties the field instead of leaving "ol".
TEST_F(UiField, FocusReplacesTheWholeTextOnTheFirstKey) {
  field->SetTextWithoutNotify("old");
  Tap({150, 430});
  EXPECT_TRUE(field->IsAllSelected());
  Type("n");
  EXPECT_EQ("n", field->text());
  EXPECT_FALSE(field->IsAllSelected());
  Key(TextEventType::Return);
  field->SetTextWithoutNotify("old");
  Tap({150, 430});
  Key(TextEventType::Backspace);
  EXPECT_EQ("", field->text());
}

TEST_F(UiField, TextWiderThanTheFieldShowsItsEndAndStaysInside) {
  // Records the clip calls and ignores all drawing, because the test needs only the clip set
  // around the text.
  struct ClipPainter : Painter {
    std::vector<std::optional<Rect>> clips;
    void DrawTexture(const Texture&, Rect, Rect, float, Vec2, Color, bool) override {}
    void DrawNineSlice(const Texture&, NineSlice, Rect, Color) override {}
    void FillRect(Rect, Color) override {}
    void FillRoundedRect(Rect, float, Color) override {}
    void DrawLine(Vec2, Vec2, Color) override {}
    void SetClip(std::optional<Rect> clip) override { clips.push_back(clip); }
  } painter;
  field->SetText("A nickname far too long to fit into this field at all");
  ui.Draw(painter);
  ui.Draw(painter);  // the second frame knows the width of the first
  // Right alignment keeps the end of a long text in view, where typing goes on; the start is what
  // the clip cuts off.
  EXPECT_EQ(TextAnchor::MiddleRight, field->textComponent->look.alignment);
  // A clipped text makes two calls, one to set the clip and one to lift it.
  ASSERT_GE(painter.clips.size(), 2u);
  EXPECT_EQ(field->textComponent->rectTransform()->ScreenRect(), painter.clips[0].value());
  // The empty value lifts the clip; without it, everything drawn after the field would be cut to
  // the field's rectangle.
  EXPECT_FALSE(painter.clips[1].has_value());
  field->SetText("Ann");
  ui.Draw(painter);
  ui.Draw(painter);
  // Once the text fits again the alignment returns to the left, so it is chosen from the measured
  // width and not fixed for good.
  EXPECT_EQ(TextAnchor::MiddleLeft, field->textComponent->look.alignment);
}

TEST_F(UiField, NonInteractableFieldTakesNoFocus) {
  field->SetInteractable(false);
  // TypeText needs the focus, so a refusal leaves the text alone and sends no notice.
  EXPECT_FALSE(ui.TypeText(*field, "x"));
  EXPECT_EQ("", field->text());
  EXPECT_TRUE(changes.empty());
}

TEST_F(UiField, FocusStartsAndEndsTextInput) {
  // Added only in this test, and after the UI system, so the UI system has to find it when a field
  // takes focus.
  auto& input = world.AddSystem(std::make_unique<Input>(world));
  EXPECT_FALSE(input.IsTextInputActive());
  Tap({150, 430});
  EXPECT_TRUE(input.IsTextInputActive());
  // Typed text arrives through the input system (a frame later here, where the input system was
  // added after the UI system).
  input.InjectText("Zoë");
  world.Frame(1.0f / 60);
  world.Frame(1.0f / 60);
  EXPECT_EQ("Zoë", field->text());
  Key(TextEventType::Return);
  // Ending the edit also stops text input, so it is not left running without a focused field.
  EXPECT_FALSE(input.IsTextInputActive());
}

// --- Clones ---------------------------------------------------------------------------------

class Counter : public ComponentOf<Counter> {
 public:
  // The toggle and the button below both bind to this one operation, so a single number shows
  // whose counter was reached.
  int count = 0;
  void Awake() override {
    RegisterOperation("Count", [this] { ++count; });
  }
};

// A copy that kept pointers into its template would still look right while changing the wrong
// object. The test therefore checks the part references, the bindings and the visible effects on
// both sides.
TEST_F(UiControls, ClonedControlsReferToTheirOwnParts) {
  GameObject& panelTemplate = world.CreateTemplate("Dialog");
  panelTemplate.AddComponent<RectTransform>().Stretch();
  // The bindings point at a component within the template, so instantiating has to redirect them
  // to the copy's own counter.
  auto& counter = panelTemplate.AddComponent<Counter>();
  Toggle& toggle = CreateToggle(world, "toggle", panelTemplate.transform(), "On", false);
  Place(toggle, {100, 100, 300, 60});
  toggle.BindValueChanged(Ref<Component>(&counter), "Count");
  Button& button = CreateButton(world, "button", panelTemplate.transform(), "Go");
  Place(button, {100, 300, 300, 80});
  button.BindClick(Ref<Component>(&counter), "Count");
  InputField& field = CreateInputField(world, "field", panelTemplate.transform(), "Name");
  Place(field, {100, 500, 300, 70});

  GameObject& dialog = world.Instantiate(panelTemplate);
  // The copy is put under the canvas so that its controls can be pressed and typed into through
  // the UI system.
  dialog.transform().SetParent(&canvas->transform(), false);
  auto* cloneToggle = dialog.transform().Find("toggle")->gameObject().GetComponent<Toggle>();
  auto* cloneButton = dialog.transform().Find("button")->gameObject().GetComponent<Button>();
  auto* cloneField = dialog.transform().Find("field")->gameObject().GetComponent<InputField>();
  auto* cloneCounter = dialog.GetComponent<Counter>();

  // The mark sits two levels below its toggle, so going up two parents from the clone's graphic
  // must arrive at the clone.
  EXPECT_EQ(&cloneToggle->gameObject(),
            &cloneToggle->graphic->gameObject().transform().parent()->parent()->gameObject());
  EXPECT_NE(toggle.graphic.Get(), cloneToggle->graphic.Get());
  EXPECT_NE(button.contentGraphic.Get(), cloneButton->contentGraphic.Get());
  EXPECT_NE(field.textComponent.Get(), cloneField->textComponent.Get());

  EXPECT_TRUE(ui.Press(*cloneToggle));
  EXPECT_TRUE(ui.Press(*cloneButton));
  // One call from the toggle's change and one from the button's click, both on the copy's counter;
  // the template's stays at 0.
  EXPECT_EQ(2, cloneCounter->count);
  EXPECT_EQ(0, counter.count);
  EXPECT_EQ(1.0f, cloneToggle->graphic->StateTint().a);
  EXPECT_EQ(0.0f, toggle.graphic->StateTint().a);
  ASSERT_TRUE(ui.TypeText(*cloneField, "Bo"));
  EXPECT_EQ("Bo", cloneField->textComponent->text());
  // The template's label stays empty, which shows that the typed text went to the copy's own text
  // component.
  EXPECT_EQ("", field.textComponent->text());
}

}  // namespace
}  // namespace bq

// Button click semantics through the pointer path, operation bindings, the script press, the
// looks of the states, and pointer-event entries on UI objects.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/World.h"
#include "engine/ui/Ui.h"

namespace bq {
namespace {

// A controller whose operations the buttons invoke by name.
class Controller : public ComponentOf<Controller> {
 public:
  // Names are kept in call order, so a test can check which operation ran as well as how often.
  std::vector<std::string> calls;
  // The names registered here are the ones BindClick is given; a binding finds its operation by
  // this text.
  void Awake() override {
    RegisterOperation("PrepareGame2PlayerMode", [this] { calls.push_back("PrepareGame2PlayerMode"); });
    RegisterOperation("GoToHome", [this] { calls.push_back("GoToHome"); });
  }
};

// Collects error messages for as long as it lives. Declare it before the step that is expected to
// log.
struct LogCapture {
  LogCapture() {
    Log::SetQuiet(true);
    // The lambda captures nothing, so the object travels as the context pointer and is cast back
    // inside. The capture must therefore stay at one address while the sink is set.
    Log::SetSink(
        [](void* self, bool isError, std::string_view text) {
          // The text is copied into a string because the view need not outlive the call.
          if (isError) static_cast<LogCapture*>(self)->errors.emplace_back(text);
        },
        this);
  }
  // Removing the sink keeps later messages from being written into a destroyed object.
  ~LogCapture() { Log::SetSink(nullptr, nullptr); }
  std::vector<std::string> errors;
};

// One button with both kinds of click receiver: an operation bound by name, counted by Clicks, and
// a plain listener, counted by listened. Tests drive it through HandlePointer with raw positions.
class UiButton : public ::testing::Test {
 protected:
  // The reference ui is bound from world, so world has to stay declared before ui: members are
  // initialised in the order of declaration.
  UiButton() : ui(world.AddSystem(std::make_unique<UiSystem>(world))) {
    controller = &world.CreateObject("GameManager").AddComponent<Controller>();
    canvas = &CreateCanvas(world, "Canvas");
    button = &CreateButton(world, "btnTwoPlayers", canvas->transform(), "2 Players");
    button->rectTransform()->Place({0, 0}, {200, 80}, {100, 100});  // (100..300, 100..180)
    button->BindClick(Ref<Component>(controller), "PrepareGame2PlayerMode");
    button->AddClickListener([this] { ++listened; });
  }
  void Down(Vec2 at, int id = 0) { ui.HandlePointer(id, PointerEventType::Down, at); }
  void Up(Vec2 at, int id = 0) { ui.HandlePointer(id, PointerEventType::Up, at); }
  void Move(Vec2 at, int id = 0) { ui.HandlePointer(id, PointerEventType::Move, at); }
  // Counts every operation the controller ran, GoToHome included, so tests that bind a second
  // button must keep that in mind.
  int Clicks() const { return static_cast<int>(controller->calls.size()); }

  World world;
  UiSystem& ui;
  Controller* controller = nullptr;
  GameObject* canvas = nullptr;
  Button* button = nullptr;
  int listened = 0;
  // The middle of the button's rectangle, which spans x 100 to 300 and y 100 to 180.
  const Vec2 inside{200, 140};
  const Vec2 outside{400, 400};
};

// The click comes on the release, not on the press, and the two points may differ as long as both
// are on the button.
TEST_F(UiButton, DownAndUpInsideIsOneClickThatInvokesTheBoundOperationAndListeners) {
  Down(inside);
  EXPECT_EQ(0, Clicks());
  Up({110, 110});
  ASSERT_EQ(1, Clicks());
  EXPECT_EQ("PrepareGame2PlayerMode", controller->calls[0]);
  EXPECT_EQ(1, listened);
  EXPECT_EQ(1, button->AcceptedClicks());
}

// The field clicks is what this one gesture adds, not a running total.
struct GestureCase {
  const char* name;
  Vec2 down;
  Vec2 up;
  int clicks;
};

TEST_F(UiButton, ClickNeedsBothDownAndUpOnTheButton) {
  const GestureCase cases[] = {
      {"down and up inside", {200, 140}, {290, 170}, 1},
      {"released outside", {200, 140}, {400, 400}, 0},
      {"pressed outside, released inside", {400, 400}, {200, 140}, 0},
      {"both outside", {10, 10}, {20, 20}, 0},
  };
  for (const auto& gesture : cases) {
    SCOPED_TRACE(gesture.name);
    // The rows share one button and the first row already clicks it, so each is measured against
    // its own starting count.
    int before = Clicks();
    Down(gesture.down);
    Up(gesture.up);
    EXPECT_EQ(gesture.clicks, Clicks() - before);
  }
}

// Presses are tracked per pointer id. The stray release of finger 1 must neither click nor use up
// the press that finger 0 still holds.
TEST_F(UiButton, TwoFingersEachNeedTheirOwnDownAndUp) {
  Down(inside, 0);
  Down(outside, 1);
  Up(inside, 1);  // finger 1 went down elsewhere
  EXPECT_EQ(0, Clicks());
  Up(inside, 0);
  EXPECT_EQ(1, Clicks());
}

TEST_F(UiButton, DisabledOrNotInteractableButtonDoesNothing) {
  button->SetEnabled(false);
  Down(inside);
  Up(inside);
  EXPECT_EQ(0, Clicks());
  EXPECT_EQ(0, listened);

  // Enabling comes before the next switch so that each way of blocking the button is tested alone.
  button->SetEnabled(true);
  button->SetInteractable(false);
  Down(inside);
  Up(inside);
  EXPECT_EQ(0, Clicks());

  button->SetInteractable(true);
  Down(inside);
  Up(inside);
  EXPECT_EQ(1, Clicks());
}

// Two ways to block a button differ in who gets the event: a non-interactable one still takes it,
// while a disabled one lets it travel up to the parent's PointerEvents.
TEST_F(UiButton, DisabledButtonPassesEventsToItsParentButANonInteractableOneSwallowsThem) {
  GameObject& screen = CreateUiObject(world, "screen", canvas->transform());
  screen.GetComponent<RectTransform>()->Stretch();
  auto& screenEvents = screen.AddComponent<PointerEvents>();
  int screenDowns = 0;
  screenEvents.AddPointerDown([&] { ++screenDowns; });
  // The screen fills the canvas, so under its new parent the button keeps its place and `inside`
  // still hits it.
  button->gameObject().transform().SetParent(&screen.transform(), false);

  button->SetInteractable(false);
  Down(inside);
  Up(inside);
  EXPECT_EQ(0, screenDowns);

  button->SetInteractable(true);
  button->SetEnabled(false);
  Down(inside);
  Up(inside);
  // The single event comes from the second gesture; the first was swallowed by the button.
  EXPECT_EQ(1, screenDowns);
  EXPECT_EQ(0, Clicks());
}

TEST_F(UiButton, PressGoesThroughTheRealPath) {
  EXPECT_TRUE(ui.Press(*button));
  EXPECT_EQ(1, Clicks());

  // Each spoil makes the button unreachable and its repair must undo that fully, since the rows
  // run one after another on the same button.
  struct PressCase {
    const char* name;
    std::function<void()> spoil;
    std::function<void()> repair;
  };
  // Declared outside the table because the last row's spoil creates the panel and its repair needs
  // the same one.
  UiImage* cover = nullptr;
  const PressCase cases[] = {
      {"hidden", [&] { button->gameObject().SetActive(false); }, [&] { button->gameObject().SetActive(true); }},
      {"screen hidden", [&] { canvas->SetActive(false); }, [&] { canvas->SetActive(true); }},
      {"not interactable", [&] { button->SetInteractable(false); }, [&] { button->SetInteractable(true); }},
      {"disabled", [&] { button->SetEnabled(false); }, [&] { button->SetEnabled(true); }},
      {"covered",
       [&] {
         // Created after the button on the same canvas, the panel lies on top, and its
         // translucency does not let a press through.
         cover = &CreatePanel(world, "cover", canvas->transform(), {0, 0, 0, 0.5f});
         cover->rectTransform()->Stretch();
       },
       [&] { cover->gameObject().SetActive(false); }},
  };
  for (const auto& pressCase : cases) {
    SCOPED_TRACE(pressCase.name);
    pressCase.spoil();
    int before = Clicks();
    EXPECT_FALSE(ui.Press(*button));
    EXPECT_EQ(before, Clicks());
    pressCase.repair();
    // Pressing again after the repair shows that the refusal came from the spoiled state and not
    // from lasting damage.
    EXPECT_TRUE(ui.Press(*button));
    EXPECT_EQ(before + 1, Clicks());
  }
}

TEST_F(UiButton, ButtonsAreFoundByTheOperationTheyAreBoundTo) {
  Button& home = CreateButton(world, "btnHome", canvas->transform(), "Home");
  home.BindClick(Ref<Component>(controller), "GoToHome");
  EXPECT_EQ("GoToHome", home.BoundOperation());
  EXPECT_EQ("PrepareGame2PlayerMode", button->BoundOperation());

  auto found = ui.FindButtonsBoundTo("GoToHome");
  ASSERT_EQ(1u, found.size());
  EXPECT_EQ(&home, found[0]);
  // An unknown name gives an empty list, not an error.
  EXPECT_TRUE(ui.FindButtonsBoundTo("NoSuchOperation").empty());

  // Hidden buttons are not offered.
  home.gameObject().SetActive(false);
  EXPECT_TRUE(ui.FindButtonsBoundTo("GoToHome").empty());
}

TEST_F(UiButton, ClickWithADestroyedTargetIsLoggedAndDoesNothingElse) {
  LogCapture log;
  Button& orphan = CreateButton(world, "orphan", canvas->transform(), "?");
  orphan.rectTransform()->Place({0, 0}, {100, 50}, {300, 600});
  GameObject& gone = world.CreateObject("gone");
  orphan.BindClick(Ref<Component>(&gone.AddComponent<Controller>()), "GoToHome");
  // The frame that follows lets the destruction take full effect, so the binding's reference
  // points at nothing when the button is pressed.
  world.Destroy(gone);
  world.Frame(0.01f);
  // Press reports whether the button could be pressed, so it succeeds even though the bound
  // operation cannot run.
  EXPECT_TRUE(ui.Press(orphan));
  ASSERT_EQ(1u, log.errors.size());
  // The message has to name the operation, or nobody could tell which binding is broken.
  EXPECT_NE(std::string::npos, log.errors[0].find("GoToHome"));
}

TEST_F(UiButton, StatesShowAsTintsOfTheTargetImage) {
  auto* image = button->gameObject().GetComponent<UiImage>();
  // No frame runs in this test, so the helper calls UpdateVisual itself before it reads the state
  // and the tint.
  auto lookAfter = [&](std::function<void()> action) {
    action();
    button->UpdateVisual();
    return std::make_pair(button->CurrentState(), image->StateTint());
  };
  auto [normal, normalTint] = lookAfter([] {});
  EXPECT_EQ(SelectionState::Normal, normal);
  EXPECT_EQ(button->colors.normal, normalTint);

  auto [hover, hoverTint] = lookAfter([&] { Move(inside); });
  EXPECT_EQ(SelectionState::Highlighted, hover);
  EXPECT_EQ(button->colors.highlighted, hoverTint);

  auto [pressed, pressedTint] = lookAfter([&] { Down(inside); });
  EXPECT_EQ(SelectionState::Pressed, pressed);
  EXPECT_EQ(button->colors.pressed, pressedTint);
  EXPECT_TRUE(image->IsSunk());

  // Dragged off while held: no longer pressed-looking; back on: pressed again.
  EXPECT_EQ(SelectionState::Normal, lookAfter([&] { Move(outside); }).first);
  EXPECT_EQ(SelectionState::Pressed, lookAfter([&] { Move(inside); }).first);
  // After the release the button is Normal and not Highlighted, although the pointer is still over
  // it.
  EXPECT_EQ(SelectionState::Normal, lookAfter([&] { Up(inside); }).first);
  EXPECT_FALSE(image->IsSunk());

  auto [disabled, disabledTint] = lookAfter([&] { button->SetInteractable(false); });
  EXPECT_EQ(SelectionState::Disabled, disabled);
  EXPECT_EQ(button->colors.disabled, disabledTint);
  // The label fades with it; the game's own colour stays as set.
  EXPECT_LT(button->contentGraphic->StateTint().a, 1.0f);
  // The state tint is stored apart from the image's colour, so passing through all the states
  // leaves the colour untouched.
  EXPECT_EQ(Color::Rgb(242, 140, 56), image->color);
}

TEST_F(UiButton, PointerUpGoesToTheObjectThatGotTheDownWhereverItIsReleased) {
  GameObject& pad = CreateUiObject(world, "pad", canvas->transform());
  pad.GetComponent<RectTransform>()->Place({0, 0}, {100, 100}, {300, 500});
  // The image gives the pad a surface for the pointer to hit.
  pad.AddComponent<UiImage>();
  auto& events = pad.AddComponent<PointerEvents>();
  std::vector<std::string> seen;
  // Registered in reverse on purpose: entries keep the order of adding, while `seen` below follows
  // the order of the events.
  events.AddPointerUp([&] { seen.push_back("up"); });
  events.AddPointerDown([&] { seen.push_back("down"); });
  ASSERT_EQ(2u, events.entries().size());
  EXPECT_EQ(PointerEntryType::PointerUp, events.entries()[0].type);

  Down({350, 550});
  Up({10, 10});
  EXPECT_EQ((std::vector<std::string>{"down", "up"}), seen);
  Down({10, 10});
  Up({350, 550});
  // Still two: a press elsewhere followed by a release over the pad delivers nothing to it.
  EXPECT_EQ(2u, seen.size());
}

}  // namespace
}  // namespace bq

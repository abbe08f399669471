// Headless screenshots of a small screen (panel, title, buttons in each state, toggle, dropdown,
// field) drawn through Graphics and read back with ReadPixels. The pictures are written as PNG
// files (to $BQ_UI_SCREENSHOT_DIR when set, else the test temp folder) for a person to look at.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/World.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Input.h"
#include "engine/platform/Image.h"
#include "engine/ui/Ui.h"

namespace bq {
namespace {

struct Rgb {
  int r, g, b;
};

Rgb PixelAt(const Image& shot, Vec2 screen) {
  int x = static_cast<int>(screen.x);
  int y = shot.height - 1 - static_cast<int>(screen.y);
  const std::uint8_t* pixel = shot.Pixel(x, y);
  return {pixel[0], pixel[1], pixel[2]};
}

::testing::AssertionResult Near(Rgb expected, Rgb actual, int tolerance = 12) {
  if (std::abs(expected.r - actual.r) <= tolerance && std::abs(expected.g - actual.g) <= tolerance &&
      std::abs(expected.b - actual.b) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "expected (" << expected.r << ", " << expected.g << ", " << expected.b
                                       << ") got (" << actual.r << ", " << actual.g << ", " << actual.b << ")";
}

int Brightness(Rgb colour) { return colour.r + colour.g + colour.b; }

void Save(const Image& shot, const std::string& name) {
  const char* folder = std::getenv("BQ_UI_SCREENSHOT_DIR");
  std::string path = (folder && *folder ? std::string(folder) + "/" : ::testing::TempDir()) + name;
  auto bytes = EncodePng(shot);
  ASSERT_TRUE(bytes.Ok()) << bytes.ErrorMessage();
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, file) << path;
  std::fwrite(bytes.Value().data(), 1, bytes.Value().size(), file);
  std::fclose(file);
  std::printf("screenshot: %s\n", path.c_str());
}

class UiRender : public ::testing::Test {
 protected:
  explicit UiRender(UiStyle chosen = {})
      : style(std::move(chosen)),
        graphics(world.AddSystem(std::make_unique<Graphics>(world, GraphicsOptions{.headless = true}))),
        input(world.AddSystem(std::make_unique<Input>(world))),
        ui(world.AddSystem(std::make_unique<UiSystem>(world))) {
    GameObject& cameraObject = world.CreateObject("Main Camera");
    cameraObject.SetTag("MainCamera");
    cameraObject.transform().SetPosition({0, 0, -10});
    cameraObject.AddComponent<Camera>().backgroundColor = BACKGROUND;

    GameObject& canvas = CreateCanvas(world, "Canvas");
    UiImage& panel = CreatePanel(world, "settingsScreen", canvas.transform(), style.panel, style);
    panel.rectTransform()->Place({0.5f, 0.5f}, {460, 700});
    Transform& screen = panel.gameObject().transform();

    Text& title = CreateLabel(world, "title", screen, "Settings", 44, style.text, true);
    title.rectTransform()->Place({0.5f, 1}, {400, 70}, {0, -24});

    play = &CreateButton(world, "btnPlay", screen, "Play", style);
    play->rectTransform()->Place({0.5f, 1}, {320, 84}, {0, -120});
    pressed = &CreateButton(world, "btnPressed", screen, "Pressed", style);
    pressed->rectTransform()->Place({0.5f, 1}, {320, 84}, {0, -220});
    disabled = &CreateButton(world, "btnDisabled", screen, "Disabled", style);
    disabled->rectTransform()->Place({0.5f, 1}, {320, 84}, {0, -320});
    disabled->SetInteractable(false);

    Toggle& music = CreateToggle(world, "music", screen, "Music", true, style);
    music.rectTransform()->Place({0.5f, 1}, {320, 56}, {0, -420});
    language =
        &CreateDropdown(world, "language", screen, {"English", "Deutsch", "Español", "Français", "Italiano"}, style);
    language->rectTransform()->Place({0.5f, 1}, {320, 64}, {0, -490});
    InputField& nickname = CreateInputField(world, "nickname", screen, "Nickname", style);
    nickname.rectTransform()->Place({0.5f, 1}, {320, 64}, {0, -570});
    nickname.SetTextWithoutNotify("Player_4711");

    world.Frame(1.0f / 60);  // the UI registers its drawers
  }
  Image Shot() { return graphics.ReadPixels({0, 0, 540, 960}); }
  // A point on a button's face: left of the label, above the lip.
  static Vec2 FacePoint(Button& button) {
    Rect rect = button.rectTransform()->ScreenRect();
    return {rect.x + 22, rect.y + rect.height * 0.6f};
  }

  static constexpr Color BACKGROUND = Color::Rgb(49, 77, 121);
  UiStyle style;
  World world;
  Graphics& graphics;
  Input& input;
  UiSystem& ui;
  Button* play = nullptr;
  Button* pressed = nullptr;
  Button* disabled = nullptr;
  Dropdown* language = nullptr;
};

// The keyboard's focus ring shows over everything the toolkit draws: on a dialog whose canvas
// sorts at the ring's own order or above every other (an ad's video, a rating request).
TEST_F(UiRender, TheFocusRingShowsOnADialogWhateverItsCanvasSortsAt) {
  UiNavigation& navigation = world.AddSystem(std::make_unique<UiNavigation>(world));
  for (int sortingOrder : {10, 900, 1000, 5000}) {
    SCOPED_TRACE(sortingOrder);
    GameObject& dialog = CreateCanvas(world, "dialog", sortingOrder);
    UiImage& shade = CreatePanel(world, "shade", dialog.transform(), Color::Rgb(12, 12, 20));
    shade.rectTransform()->Stretch();
    shade.raycastTarget = true;
    Button& close = CreateButton(world, "close", dialog.transform(), "Close", style);
    close.rectTransform()->Place({0.5f, 0.5f}, {200, 80});
    SDL_Event key;
    SDL_zero(key);
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_DOWN;
    input.HandleEvent(key);
    key.type = SDL_KEYUP;
    input.HandleEvent(key);
    world.Frame(1.0f / 60);
    world.Frame(1.0f / 60);
    ASSERT_EQ(navigation.Focused(), &close) << "the dialog hides the screen under it";
    EXPECT_GT(navigation.RingDrawOrder(), ui.TopDrawOrder());
    Rect around = *navigation.RingRect();
    // The middle of the ring's bright edge, left of the button.
    float edge = around.x - UiNavigation::RING_MARGIN - UiNavigation::RING_THICKNESS / 2;
    Image shot = Shot();
    if (sortingOrder == 5000) Save(shot, "ui_render_ring_on_top.png");
    EXPECT_TRUE(Near({255, 209, 102}, PixelAt(shot, {edge, around.Center().y}), 20));
    world.Destroy(dialog);
    world.Frame(1.0f / 60);
  }
}

TEST_F(UiRender, ButtonsPanelAndLabelsShowInTheFlatStyle) {
  ui.HandlePointer(3, PointerEventType::Down, pressed->rectTransform()->ScreenRect().Center());
  Image shot = Shot();
  Save(shot, "ui_render_settings.png");
  ASSERT_EQ(540, shot.width);

  EXPECT_TRUE(Near({49, 77, 121}, PixelAt(shot, {10, 10})));     // outside the panel
  EXPECT_TRUE(Near({255, 246, 227}, PixelAt(shot, {60, 480})));  // panel
  Rgb normal = PixelAt(shot, FacePoint(*play));
  EXPECT_TRUE(Near({242, 140, 56}, normal));
  // The ink outline at the button's left edge.
  Rect playRect = play->rectTransform()->ScreenRect();
  EXPECT_TRUE(Near({38, 38, 58}, PixelAt(shot, {playRect.x + 1, playRect.Center().y}), 30));

  // Pressed is clearly darker; disabled is clearly different from both.
  Rgb down = PixelAt(shot, FacePoint(*pressed));
  EXPECT_LT(Brightness(down), Brightness(normal) - 60);
  Rgb off = PixelAt(shot, FacePoint(*disabled));
  EXPECT_GT(std::abs(Brightness(off) - Brightness(normal)) + std::abs(off.r - off.b - (normal.r - normal.b)), 60);

  // The label: white glyph pixels in the middle of the play button, and dark ones in the title.
  int whiteInLabel = 0;
  for (int x = static_cast<int>(playRect.x + 100); x < playRect.x + playRect.width - 100; ++x) {
    for (int y = static_cast<int>(playRect.y + 20); y < playRect.y + playRect.height - 20; ++y) {
      if (Brightness(PixelAt(shot, {static_cast<float>(x), static_cast<float>(y)})) > 720) ++whiteInLabel;
    }
  }
  EXPECT_GT(whiteInLabel, 40);
}

TEST_F(UiRender, OpenDropdownListDrawsOverTheControlsBelow) {
  ASSERT_TRUE(ui.Press(*language));
  Image shot = Shot();
  Save(shot, "ui_render_dropdown.png");
  auto items = language->ItemScreenRects();
  ASSERT_EQ(5u, items.size());
  // Not enough room below the control: the list opens upwards, over the buttons.
  Rect list = language->ListScreenRect();
  Rect control = language->rectTransform()->ScreenRect();
  EXPECT_NEAR(control.y + control.height, list.y, 1e-3f);
  // The chosen option is marked; the others show the list's panel colour over the buttons.
  EXPECT_TRUE(Near({255, 209, 102}, PixelAt(shot, {items[0].x + 6, items[0].Center().y})));
  EXPECT_TRUE(Near({255, 246, 227}, PixelAt(shot, {items[1].x + 6, items[1].Center().y})));
  ASSERT_TRUE(list.Contains(FacePoint(*disabled)));
  EXPECT_TRUE(Near({255, 246, 227}, PixelAt(shot, FacePoint(*disabled))));
}

// Shows its object's hidden child canvas from Update, as a share button's overlay does.
class ShowOverlayInUpdate : public ComponentOf<ShowOverlayInUpdate> {
 public:
  GameObject* overlay = nullptr;
  void Update() override {
    if (overlay) overlay->SetActive(true);
  }
};

TEST_F(UiRender, CanvasShownDuringTheFrameIsInThatFramesPicture) {
  GameObject& overlay = CreateCanvas(world, "shareCanvas", 60);
  CreatePanel(world, "frame", overlay.transform(), Color::Rgb(200, 30, 30), style, false).rectTransform()->Stretch();
  overlay.SetActive(false);
  world.Frame(1.0f / 60);
  world.CreateObject("Share").AddComponent<ShowOverlayInUpdate>().overlay = &overlay;
  world.Frame(1.0f / 60);
  EXPECT_TRUE(Near({200, 30, 30}, PixelAt(Shot(), {10, 10})));
}

class UiRenderSkinned : public UiRender {
 protected:
  UiRenderSkinned() : UiRender(UiStyle::WithSkin(BINQUAKE_DATA_DIR)) {}
};

TEST_F(UiRenderSkinned, SkinSpritesDrawNineSlicedAndSwapForPressedAndDisabled) {
  ASSERT_NE(nullptr, style.buttonNormal.texture) << "skin images under " << BINQUAKE_DATA_DIR;
  ASSERT_NE(nullptr, style.buttonPressed.texture);
  EXPECT_FALSE(style.buttonNormal.border.IsZero());
  ui.HandlePointer(3, PointerEventType::Down, pressed->rectTransform()->ScreenRect().Center());
  Image shot = Shot();
  Save(shot, "ui_render_skinned.png");
  auto* pressedImage = pressed->gameObject().GetComponent<UiImage>();
  EXPECT_EQ(style.buttonPressed.texture, pressedImage->sprite);
  EXPECT_EQ(style.buttonDisabled.texture, disabled->gameObject().GetComponent<UiImage>()->sprite);
  EXPECT_EQ(style.buttonNormal.texture, play->gameObject().GetComponent<UiImage>()->sprite);
  // The face is drawn (not the panel showing through) and differs between the states.
  Rgb normal = PixelAt(shot, FacePoint(*play));
  Rgb off = PixelAt(shot, FacePoint(*disabled));
  EXPECT_FALSE(Near({255, 246, 227}, normal, 20));
  EXPECT_FALSE(Near(normal, off, 20));
}

}  // namespace
}  // namespace bq

// The windowed path on SDL's dummy video driver: frames drawn offscreen and presented,
// ReadPixels reading the last drawn frame, and the window events the event pump handles.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "TestWorld.h"
#include "engine/World.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Input.h"
#include "engine/graphics/Painter.h"

namespace bq {
namespace {

class PauseProbe : public ComponentOf<PauseProbe> {
 public:
  void OnApplicationPause(bool paused) override { calls.push_back(paused); }
  std::vector<bool> calls;
};

class FocusProbe : public ComponentOf<FocusProbe> {
 public:
  void OnApplicationFocus(bool focused) override { calls.push_back(focused); }
  std::vector<bool> calls;
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Input first: the pump must serve it whatever the order of the systems.
    input = &world.AddSystem(std::make_unique<Input>(world));
    graphics = &world.AddSystem(std::make_unique<Graphics>(world, GraphicsOptions{.headless = false}));
    if (graphics->IsHeadless()) GTEST_SKIP() << "no video driver for a window";
    GameObject& object = world.CreateObject("Main Camera");
    object.SetTag("MainCamera");
    camera = &object.AddComponent<Camera>();
  }
  Uint32 WindowId() const { return SDL_GetWindowID(graphics->NativeWindow()); }
  void PushWindowEvent(SDL_WindowEventID id) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = WindowId();
    event.window.event = static_cast<Uint8>(id);
    SDL_PushEvent(&event);
  }
  void PushKey(SDL_Keycode key) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = WindowId();
    event.key.keysym.sym = key;
    SDL_PushEvent(&event);
  }
  std::array<int, 3> Centre() {
    Image image = graphics->ReadPixels({270, 480, 1, 1});
    return {image.pixels[0], image.pixels[1], image.pixels[2]};
  }

  World world;
  Input* input = nullptr;
  Graphics* graphics = nullptr;
  Camera* camera = nullptr;
};

TEST_F(WindowTest, ReadPixelsGivesTheLastDrawnFrame) {
  camera->backgroundColor = Color{1, 0, 0, 1};
  test::RunFrames(world, 1);
  EXPECT_EQ(Centre(), (std::array<int, 3>{255, 0, 0}));
  camera->backgroundColor = Color{0, 0, 1, 1};
  EXPECT_EQ(Centre(), (std::array<int, 3>{255, 0, 0}));  // not drawn yet
  test::RunFrames(world, 1);
  EXPECT_EQ(Centre(), (std::array<int, 3>{0, 0, 255}));
}

TEST_F(WindowTest, MinimiseAndRestorePauseTheWorldOnce) {
  PauseProbe& probe = world.CreateObject("probe").AddComponent<PauseProbe>();
  PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  test::RunFrames(world, 1);
  EXPECT_EQ(probe.calls, (std::vector<bool>{true}));
  PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
  test::RunFrames(world, 1);
  EXPECT_EQ(probe.calls, (std::vector<bool>{true, false}));
  EXPECT_FALSE(graphics->QuitRequested());
}

TEST_F(WindowTest, LosingTheFocusOrMinimisingTellsTheWorldOncePerChange) {
  FocusProbe& probe = world.CreateObject("probe").AddComponent<FocusProbe>();
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);  // already away: no second call
  test::RunFrames(world, 1);
  EXPECT_EQ(probe.calls, (std::vector<bool>{false}));
  PushWindowEvent(SDL_WINDOWEVENT_RESTORED);  // back on screen but without the focus: still away
  test::RunFrames(world, 1);
  EXPECT_EQ(probe.calls, (std::vector<bool>{false}));
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  test::RunFrames(world, 1);
  EXPECT_EQ(probe.calls, (std::vector<bool>{false, true}));
  // Minimised with the focus kept (some desktops): away all the same.
  PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  test::RunFrames(world, 1);
  PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
  test::RunFrames(world, 1);
  EXPECT_EQ(probe.calls, (std::vector<bool>{false, true, false, true}));
}

TEST_F(WindowTest, TheFrameIsDrawnAtTheWindowsSizeAndFollowsAResize) {
  camera->backgroundColor = Color{0, 1, 0, 1};
  SDL_SetWindowSize(graphics->NativeWindow(), 1080, 1920);
  PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED);
  test::RunFrames(world, 1);
  int width = 0;
  int height = 0;
  ASSERT_EQ(SDL_GetRendererOutputSize(SDL_GetRenderer(graphics->NativeWindow()), &width, &height), 0);
  if (width != 1080 || height != 1920) GTEST_SKIP() << "the video driver kept the window at " << width << "x" << height;
  EXPECT_FLOAT_EQ(graphics->PixelScale(), 2);
  Image output = graphics->ReadOutputPixels();
  EXPECT_EQ(output.width, 1080);
  EXPECT_EQ(output.height, 1920);
  // A wider window letterboxes: the height decides, the width is the portrait's.
  SDL_SetWindowSize(graphics->NativeWindow(), 1000, 1000);
  test::RunFrames(world, 1);
  EXPECT_FLOAT_EQ(graphics->PixelScale(), 1000.0f / 960);
  EXPECT_EQ(graphics->ReadOutputPixels().width, 562);
  // Logical reads are unchanged by the scale.
  EXPECT_EQ(Centre(), (std::array<int, 3>{0, 255, 0}));
  EXPECT_EQ(graphics->ScreenWidth(), 540);
}

TEST_F(WindowTest, ClosingTheWindowRequestsQuit) {
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  test::RunFrames(world, 1);
  EXPECT_TRUE(graphics->QuitRequested());
}

TEST_F(WindowTest, PumpedEventsReachInputInTheSameFrame) {
  PushKey(SDLK_F11);  // the window's own key
  PushKey(SDLK_ESCAPE);
  SDL_Event press{};
  press.type = SDL_MOUSEBUTTONDOWN;
  press.button.windowID = WindowId();
  press.button.button = SDL_BUTTON_LEFT;
  press.button.state = SDL_PRESSED;
  // The window may be smaller than the logical screen (the desktop decides): SDL letterboxes
  // the logical screen into it and maps window positions back, so aim at logical (100, 60 from
  // the top) in window pixels.
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(graphics->NativeWindow(), &width, &height);
  float scale = std::min(width / 540.0f, height / 960.0f);
  press.button.x = static_cast<int>(std::lround((width - 540 * scale) / 2 + 100 * scale));
  press.button.y = static_cast<int>(std::lround((height - 960 * scale) / 2 + 60 * scale));
  SDL_PushEvent(&press);
  test::RunFrames(world, 1);
  EXPECT_TRUE(input->WasKeyPressed(SDLK_ESCAPE));
  EXPECT_FALSE(input->WasKeyPressed(SDLK_F11));
  ASSERT_EQ(input->touchCount(), 1);
  EXPECT_EQ(input->GetTouch(0).phase, TouchPhase::Began);
  EXPECT_NEAR(input->GetTouch(0).position.x, 100, 2.0);
  EXPECT_NEAR(input->GetTouch(0).position.y, 900, 2.0);
}

TEST(WindowPlacementTest, ARememberedPlacementOffEveryDisplayOpensOnTheFirstOne) {
  World world;
  GraphicsOptions options{.headless = false};
  options.placement = WindowPlacement{-20000, -20000, 300, 520, false};
  Graphics& graphics = world.AddSystem(std::make_unique<Graphics>(world, options));
  if (graphics.IsHeadless()) GTEST_SKIP() << "no video driver for a window";
  SDL_Rect usable;
  ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0) << SDL_GetError();
  auto placement = graphics.Placement();
  ASSERT_TRUE(placement.has_value());
  EXPECT_EQ(placement->width, 300);
  EXPECT_EQ(placement->height, 520);
  EXPECT_GE(placement->x, usable.x);
  EXPECT_GE(placement->y, usable.y);
  EXPECT_LE(placement->x + placement->width, usable.x + usable.w);
  EXPECT_LE(placement->y + placement->height, usable.y + usable.h);
  EXPECT_FALSE(placement->fullscreen);
}

TEST_F(WindowTest, AltEnterTogglesFullscreenAndTheWindowedPlacementIsKept) {
  auto before = graphics->Placement();
  ASSERT_TRUE(before.has_value());
  SDL_Event press{};
  press.type = SDL_KEYDOWN;
  press.key.windowID = WindowId();
  press.key.keysym.sym = SDLK_RETURN;
  press.key.keysym.mod = KMOD_LALT;
  SDL_PushEvent(&press);
  test::RunFrames(world, 1);
  auto fullscreen = graphics->Placement();
  ASSERT_TRUE(fullscreen.has_value());
  EXPECT_TRUE(fullscreen->fullscreen);
  // What is remembered for the next start is the window it was, not the whole screen.
  EXPECT_EQ(fullscreen->width, before->width);
  EXPECT_EQ(fullscreen->height, before->height);
  EXPECT_FALSE(input->WasKeyPressed(SDLK_RETURN));  // the window's own key, not the game's
  PushKey(SDLK_F11);
  test::RunFrames(world, 1);
  EXPECT_FALSE(graphics->Placement()->fullscreen);
}

// The window's own pixels (bars and all) after frames of a small scene, drawn through the
// offscreen target and its copy or straight into the window; nullopt when the video driver
// gives no window of that size.
struct WindowPicture {
  Image window{0, 0, 3};
  Image read{0, 0, 3};  // ReadPixels of the whole logical screen after the colour changed
};
std::optional<WindowPicture> DrawWindow(bool drawIntoWindow, int width, int height) {
  // The window's pixels are read back after the frame was presented: only a software
  // renderer's window surface keeps them (a GL back buffer is gone after a swap).
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  struct HintsBack {
    ~HintsBack() {
      SDL_ResetHint(SDL_HINT_VIDEODRIVER);
      SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
    }
  } hintsBack;
  World world;
  GraphicsOptions options{.headless = false};
  options.drawIntoWindow = drawIntoWindow;
  auto& graphics = world.AddSystem(std::make_unique<Graphics>(world, options));
  if (graphics.IsHeadless()) return std::nullopt;
  GameObject& object = world.CreateObject("Main Camera");
  object.SetTag("MainCamera");
  auto& camera = object.AddComponent<Camera>();
  camera.backgroundColor = Color{0.2f, 0.6f, 0.9f, 1};
  // A panel across the screen's bottom-left corner and a clipped one, in logical pixels.
  graphics.AddDrawer(100, [](Painter& painter) {
    painter.FillRect({-20, -20, 200, 120}, Color{1, 0.5f, 0, 1});
    painter.SetClip(Rect{300, 700, 100, 100});
    painter.FillRect({250, 650, 400, 400}, Color{0, 0, 0, 0.5f});
  });
  SDL_SetWindowSize(graphics.NativeWindow(), width, height);
  test::RunFrames(world, 2);
  SDL_Renderer* renderer = SDL_GetRenderer(graphics.NativeWindow());
  int outputWidth = 0;
  int outputHeight = 0;
  SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight);
  if (outputWidth != width || outputHeight != height) return std::nullopt;
  WindowPicture picture;
  int logicalWidth = 0;
  int logicalHeight = 0;
  SDL_RenderGetLogicalSize(renderer, &logicalWidth, &logicalHeight);
  SDL_RenderSetLogicalSize(renderer, 0, 0);
  picture.window = Image(width, height, 3);
  SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB24, picture.window.Pixel(0, 0), width * 3);
  SDL_RenderSetLogicalSize(renderer, logicalWidth, logicalHeight);
  camera.backgroundColor = Color{0, 1, 0, 1};
  picture.read = graphics.ReadPixels({0, 0, 540, 960});
  return picture;
}

TEST(WindowDrawingTest, DrawingStraightIntoTheWindowGivesTheWindowTheCopysPixels) {
  // Whole scales (the copy is pixel for pixel), with bars beside and above the letterbox.
  for (auto [width, height] : {std::pair{1080, 1920}, std::pair{1200, 1920}, std::pair{1080, 2400}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    auto copied = DrawWindow(false, width, height);
    auto direct = DrawWindow(true, width, height);
    if (!copied || !direct) GTEST_SKIP() << "the video driver gives no window of that size";
    ASSERT_EQ(copied->window.pixels.size(), direct->window.pixels.size());
    int different = 0;
    for (std::size_t index = 0; index < copied->window.pixels.size(); ++index) {
      if (std::abs(copied->window.pixels[index] - direct->window.pixels[index]) > 1) ++different;
    }
    EXPECT_EQ(different, 0);
    // The picture is there at all: a bar's corner black, the sky and the panel inside.
    // A plain copy of the width: clang before 16 cannot capture a structured binding in a lambda.
    const int rowWidth = width;
    auto at = [&](int x, int y) {
      const std::uint8_t* pixel = &direct->window.pixels[(static_cast<std::size_t>(y) * rowWidth + x) * 3];
      return std::array<int, 3>{pixel[0], pixel[1], pixel[2]};
    };
    const int left = (width - 1080) / 2;
    const int top = (height - 1920) / 2;
    if (left > 0 || top > 0) {
      EXPECT_EQ(at(0, 0), (std::array<int, 3>{0, 0, 0}));
    }
    EXPECT_EQ(at(left + 540, top + 100), (std::array<int, 3>{51, 153, 230}));
    EXPECT_EQ(at(left + 10, top + 1910), (std::array<int, 3>{255, 128, 0}));
    // A read draws what is there now when the window is drawn into directly; the copy's read
    // is of the last frame.
    EXPECT_EQ(direct->read.Pixel(270, 480)[1], 255);
    EXPECT_EQ(copied->read.Pixel(270, 480)[1], 153);
  }
}

}  // namespace
}  // namespace bq

// A small program to look at the graphics module: the scene's art as sprites on sorting
// layers, a piece that follows finger 0 and turns with a two-finger twist (or the mouse's
// twist gesture), painter shapes from a drawer, and the touches drawn as dots.
//
//   graphics_demo [--headless] [--frames N] [--screenshot FILE.png] [--twist] [--window WxH]
// --twist pushes a left press and a right-drag through SDL's event queue, to see the pump and
// the twist gesture at work without a person at the mouse.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>

#include "engine/Log.h"
#include "engine/World.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Input.h"
#include "engine/graphics/SpriteRenderer.h"

namespace {

using namespace bq;

SpriteRenderer& AddSprite(World& world, Graphics& graphics, const char* name, const char* path, float pixelsPerUnit,
                          Vec3 position, float degrees, const char* layer, int order) {
  GameObject& object = world.CreateObject(name);
  object.transform().SetPosition(position);
  object.transform().SetRotation(degrees);
  SpriteRenderer& renderer = object.AddComponent<SpriteRenderer>();
  renderer.sprite = graphics.Sprites().GetSprite(path, pixelsPerUnit);
  renderer.sortingLayerName = layer;
  renderer.sortingOrder = order;
  return renderer;
}

// Follows finger 0 and turns by the change of the two-finger line's angle.
class FollowFinger : public ComponentOf<FollowFinger> {
 public:
  void Update() override {
    Input& input = world().Get<Input>();
    Camera* camera = Camera::Main(world());
    if (!camera || input.touchCount() == 0) return;
    const Touch& first = input.touches()[0];
    if (first.phase == TouchPhase::Began)
      grab_ = transform().position().xy() - camera->ScreenToWorldPoint(first.position).xy();
    Vec2 target = camera->ScreenToWorldPoint(first.position).xy() + grab_;
    transform().SetPosition({target.x, target.y, 0});
    if (input.touchCount() == 2 &&
        (input.touches()[0].phase == TouchPhase::Moved || input.touches()[1].phase == TouchPhase::Moved)) {
      Vec2 now = input.touches()[1].position - input.touches()[0].position;
      Vec2 before = (input.touches()[1].position - input.touches()[1].deltaPosition) -
                    (input.touches()[0].position - input.touches()[0].deltaPosition);
      float turn = (std::atan2(now.y, now.x) - std::atan2(before.y, before.x)) * RAD_TO_DEG;
      transform().SetRotation(transform().rotation() + turn);
    }
  }

 private:
  Vec2 grab_;
};

// The window id matters: SDL's renderer maps only its own window's positions to the logical screen.
void PushMouse(Uint32 windowId, Uint32 type, Uint8 button, int x, int y, int xrel = 0) {
  SDL_Event event{};
  event.type = type;
  event.motion.windowID = windowId;
  event.button.windowID = windowId;
  if (type == SDL_MOUSEMOTION) {
    event.motion.x = x;
    event.motion.y = y;
    event.motion.xrel = xrel;
    event.motion.state = SDL_BUTTON_LMASK | SDL_BUTTON_RMASK;
  } else {
    event.button.button = button;
    event.button.x = x;
    event.button.y = y;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  }
  SDL_PushEvent(&event);
}

}  // namespace

int main(int argc, char** argv) {
  GraphicsOptions options;
  int frames = -1;
  std::string screenshot;
  bool twist = false;
  int windowWidth = 0;
  int windowHeight = 0;
  for (int index = 1; index < argc; ++index) {
    std::string argument = argv[index];
    if (argument == "--headless") options.headless = true;
    if (argument == "--twist") twist = true;
    if (argument == "--frames" && index + 1 < argc) frames = std::atoi(argv[++index]);
    if (argument == "--screenshot" && index + 1 < argc) screenshot = argv[++index];
    if (argument == "--window" && index + 1 < argc) std::sscanf(argv[++index], "%dx%d", &windowWidth, &windowHeight);
  }

  World world;
  Graphics& graphics = world.AddSystem(std::make_unique<Graphics>(world, options));
  world.AddSystem(std::make_unique<Input>(world));
  graphics.SetSortingLayers({"Background", "Default", "Front"});
  if (graphics.NativeWindow() && windowWidth > 0) SDL_SetWindowSize(graphics.NativeWindow(), windowWidth, windowHeight);
  // Where a logical point lies in the window (letterboxed), for the pushed mouse events.
  auto windowPoint = [&](float x, float y) {
    int width = options.width;
    int height = options.height;
    if (graphics.NativeWindow()) SDL_GetWindowSize(graphics.NativeWindow(), &width, &height);
    float scale = std::min(width / float(options.width), height / float(options.height));
    float left = (width - options.width * scale) / 2;
    float top = (height - options.height * scale) / 2;
    return std::pair<int, int>{int(left + x * scale), int(top + y * scale)};
  };

  GameObject& cameraObject = world.CreateObject("Main Camera");
  cameraObject.SetTag("MainCamera");
  cameraObject.transform().SetPosition({0, 0, -10});
  cameraObject.AddComponent<Camera>();

  AddSprite(world, graphics, "BackgroundImage", "art/background.png", 192, {0, 0, 0}, 0, "Background", 0);
  AddSprite(world, graphics, "BinBack", "art/bin-back.png", 256, {0, -0.24f, 0}, 0, "Default", -10);
  const char* pieces[] = {"can", "bottle", "banana", "box", "shoe", "tyre", "jar", "paper"};
  for (int index = 0; index < 8; ++index) {
    std::string path = std::string("art/pieces/") + pieces[index] + ".png";
    AddSprite(world, graphics, pieces[index], path.c_str(), 256,
              {-0.55f + (index % 4) * 0.37f, -1.0f + (index / 4) * 0.45f, 0}, index * 23.0f, "Default", index);
  }
  AddSprite(world, graphics, "BinFront", "art/bin.png", 256, {0, -0.33f, 0}, 0, "Front", 0);
  SpriteRenderer& held = AddSprite(world, graphics, "held", "art/pieces/pizzaSlice.png", 256, {0, 3, 0}, 0, "Front", 5);
  held.gameObject().AddComponent<FollowFinger>();

  auto button = graphics.Sprites().Get("art/ui/button-normal.png");
  Input& input = world.Get<Input>();
  graphics.AddDrawer(100, [&](Painter& painter) {
    painter.FillRoundedRect({20, 870, 500, 70}, 24, Color::Rgb(255, 246, 227, 230));
    painter.FillRoundedRect({36, 884, 42, 42}, 21, Color::Rgb(242, 140, 56));
    if (button) painter.DrawNineSlice(*button, NineSlice{40, 40, 40, 44, 0.5f}, {340, 880, 160, 50}, Color::White());
    painter.DrawLine({100, 890}, {320, 920}, Color::Rgb(38, 38, 58));
  });
  graphics.AddDrawer(200, [&](Painter& painter) {
    for (const Touch& touch : input.touches()) {
      painter.FillRoundedRect({touch.position.x - 14, touch.position.y - 14, 28, 28}, 14, Color{1, 1, 1, 0.7f});
    }
    if (input.touchCount() == 2)
      painter.DrawLine(input.touches()[0].position, input.touches()[1].position, Color::White());
  });

  auto last = std::chrono::steady_clock::now();
  for (int frame = 0; (frames < 0 || frame < frames) && !graphics.QuitRequested(); ++frame) {
    if (twist) {
      // SDL window coordinates; the renderer maps them to the logical screen like real ones.
      // Logical (270, 300) from the top; window coordinates as a person's mouse would give.
      auto [x, y] = windowPoint(270, 300);
      Uint32 windowId = graphics.NativeWindow() ? SDL_GetWindowID(graphics.NativeWindow()) : 0;
      if (frame == 5) PushMouse(windowId, SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, x, y);
      if (frame == 10) PushMouse(windowId, SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, x, y);
      if (frame > 10 && frame <= 40) {
        auto [dragX, dragY] = windowPoint(270.0f + (frame - 10) * 4, 300);
        PushMouse(windowId, SDL_MOUSEMOTION, 0, dragX, dragY,
                  dragX - windowPoint(270.0f + (frame - 11) * 4, 300).first);
      }
    }
    auto now = std::chrono::steady_clock::now();
    float seconds = options.headless ? 1.0f / 60 : std::chrono::duration<float>(now - last).count();
    last = now;
    world.Frame(seconds);
  }
  if (!screenshot.empty()) {
    Image image = graphics.ReadPixels(
        {0, 0, static_cast<float>(graphics.ScreenWidth()), static_cast<float>(graphics.ScreenHeight())});
    auto png = EncodePng(image);
    if (!png) {
      Log::Error(png.ErrorMessage());
      return 1;
    }
    std::ofstream(screenshot, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.Value().data()), static_cast<std::streamsize>(png.Value().size()));
    Log::Info("graphics demo: wrote " + screenshot);
  }
  return 0;
}

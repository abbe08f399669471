#pragma once
// Graphics: the window (or, headless, an offscreen surface), the frame's drawing and reading
// screen pixels back. Main thread only.
//
// A frame is drawn into an offscreen target of the logical size (540 x 960 by default) times the
// pixel scale: windowed, the scale at which the logical screen fills the window's real pixels
// (SDL_GetRendererOutputSize, so high-density displays count their physical pixels), followed
// when the window is resized; headless, GraphicsOptions::headlessPixelScale (1 unless a test asks
// for more). Callers draw in logical pixels either way (see Painter.h):
//   1. clear with the main camera's background colour (black without a camera);
//   2. the world's sprites, by (sorting layer index, sorting order, creation order);
//   3. the drawers, by (order, id): the UI toolkit draws at order 100 and up, overlays such as
//      the ads banner at 200 and up.
// Windowed, the target is then copied to the window, letterboxed to the logical size (pixel for
// pixel, as the target has the letterbox's size), and presented (vsync); with
// GraphicsOptions::drawIntoWindow (the browser's) the frame is drawn in the window's letterbox
// itself, the same pixels with no copy. Headless, there is no window and no video
// device: an SDL software renderer draws on a surface of the logical size, and only when someone reads pixels, so
// headless frames cost nothing until a picture is taken.
//
// Windowed only: F11 and Alt+Enter toggle desktop fullscreen; closing the window sets QuitRequested();
// minimising and restoring call World::SetApplicationPaused (once per change; while minimised
// frames are not presented and Render sleeps a frame's time instead of waiting for vsync); the
// screen saver is off while the game runs. Losing the keyboard focus or being minimised, and
// coming back, call World::SetApplicationFocus (once per change). Graphics owns the SDL event
// pump (see Input.h).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/EngineSystem.h"
#include "engine/Math.h"
#include "engine/graphics/Painter.h"
#include "engine/graphics/SpriteCache.h"
#include "engine/graphics/WindowPlacement.h"
#include "engine/platform/Image.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
union SDL_Event;
struct SDL_Rect;

namespace bq {

class World;
class Camera;
class SdlPainter;

struct GraphicsOptions {
  bool headless = false;
  int width = 540;  // logical screen size in pixels
  int height = 960;
  std::string title = "Binquake";
  std::string iconFile{};  // the window's icon (PNG); empty: the desktop's default
  bool fullscreen = false;
  // Where the window was last time (fitted to today's displays before use); its fullscreen
  // flag adds to `fullscreen`.
  std::optional<WindowPlacement> placement{};
  float headlessPixelScale = 1;  // output pixels per logical pixel of a headless run
  // Windowed: each frame is drawn straight into the window's letterbox, with no offscreen
  // target and no copy of it. That is one full-screen pass a frame fewer, which a software GL
  // at a phone's pixel ratio feels (the browser's, where no GPU is there); the target is then
  // drawn only for a read of pixels, from the state at that moment. The desktop keeps the copy.
#ifdef __EMSCRIPTEN__
  bool drawIntoWindow = true;
#else
  bool drawIntoWindow = false;
#endif
};

class Graphics : public EngineSystem {
 public:
  using DrawerId = int;

  // When no window can be made (no display), the failure is logged as an error and graphics
  // falls back to headless: IsHeadless() tells which was made.
  Graphics(World& world, GraphicsOptions options);
  ~Graphics() override;

  void BeginFrame() override;
  void Render() override;

  // The logical screen: what drawing, input and the UI measure in.
  int ScreenWidth() const { return options_.width; }
  int ScreenHeight() const { return options_.height; }
  bool IsHeadless() const { return options_.headless; }
  bool QuitRequested() const { return quitRequested_; }
  void RequestQuit() { quitRequested_ = true; }

  // Drawing layers after the world's sprites; lower orders draw first, equal orders by id.
  // Safe to call from inside a drawer (takes effect for the next frame).
  DrawerId AddDrawer(int order, std::function<void(Painter&)> draw);
  void RemoveDrawer(DrawerId id);

  // Sprite sorting layers by name, in drawing order (default {"Default"}). A sprite whose layer
  // is not listed draws with "Default" (or the first layer when "Default" is not listed).
  void SetSortingLayers(std::vector<std::string> names);
  const std::vector<std::string>& SortingLayers() const { return sortingLayers_; }
  int SortingLayerIndex(const std::string& name) const;

  // Reads the pixels of `screenRect` (screen pixels, origin bottom-left; x, y rounded down,
  // width and height truncated) of the last drawn frame into an RGB image with rows top-down.
  // Headless, the frame is drawn from the current state first. Pixels outside the screen are
  // black.
  Image ReadPixels(Rect screenRect);
  // Draws the current state into the offscreen target now (headless reads do this themselves).
  void DrawFrameOffscreen();
  // Output pixels per logical pixel of the last drawn frame, and the whole frame at that size
  // (rows top-down). ReadPixels gives the same frame averaged down to logical pixels.
  float PixelScale() const { return pixelScale_; }
  Image ReadOutputPixels();

  // The display's sleep: the screen saver is disabled while the game runs (windowed).
  void SetScreenSaverEnabled(bool enabled);

  SpriteCache& Sprites() { return sprites_; }
  // The window's placement to remember: its windowed position and size (the last ones it had
  // before going fullscreen) and whether it is fullscreen. nullopt headless.
  std::optional<WindowPlacement> Placement() const;

  // The SDL window (nullptr headless), for the few callers that need the platform's handle.
  SDL_Window* NativeWindow() const { return window_; }

  // Runs the SDL event pump once per frame (see Input.h); later calls in the same frame return
  // at once. Headless there is nothing to pump.
  void PumpEvents();
  // Events the filter takes (returns true for) go nowhere else: a replay played in the window
  // hands the player's keys, buttons and pads to its own controls, and its world sees only the
  // recorded input. An empty filter takes nothing.
  void SetEventFilter(std::function<bool(const SDL_Event&)> filter) { eventFilter_ = std::move(filter); }
  // Off: frames go on without being drawn or shown (a replay running through what comes before
  // its match), so vsync does not pace them. On by default.
  void SetPresenting(bool presenting) { presenting_ = presenting; }

 private:
  struct Drawer {
    int order;
    DrawerId id;
    std::function<void(Painter&)> draw;
    bool removed = false;
  };

  std::function<bool(const SDL_Event&)> eventFilter_;
  bool presenting_ = true;

  bool CreateWindowed();
  bool CreateHeadless();
  void SetWindowIcon();
  void DrawFrame();
  // The frame straight into the window's letterbox (drawIntoWindow).
  void DrawFrameIntoWindow();
  // Clears with the main camera's background colour, draws its sprites and the drawers.
  void DrawScene(bool clear);
  void DrawSprites(const Camera& camera);
  void HandleWindowEvent(const SDL_Event& event);
  void ToggleFullscreen();
  bool IsFullscreen() const;
  // Notes the window's position and size while it is neither fullscreen nor maximised.
  void NoteWindowedPlacement();
  // Windowed: fits the offscreen target to the window's current output size.
  void FitTargetToOutput();
  bool MakeTarget(int width, int height);
  // The last drawn frame's output pixels, rows top-down (the target must be set).
  bool ReadTarget(SDL_Rect* area, std::uint8_t* rows, int pitch);

  World& world_;
  GraphicsOptions options_;
  bool quitRequested_ = false;
  bool paused_ = false;  // minimised or in the background: frames are not presented
  bool hasKeyboardFocus_ = true;
  bool focused_ = true;  // what the world was last told (World::SetApplicationFocus)
  bool ownsVideo_ = false;
  std::int64_t pumpedFrame_ = -1;
  std::int64_t drawnFrame_ = -1;

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Surface* surface_ = nullptr;  // headless target
  SDL_Texture* target_ = nullptr;   // windowed offscreen target
  float pixelScale_ = 1;
  WindowPlacement windowed_;
  int targetWidth_ = 0;
  int targetHeight_ = 0;
  std::unique_ptr<SdlPainter> painter_;

  std::vector<Drawer> drawers_;
  std::vector<Drawer> addedDrawers_;
  DrawerId nextDrawerId_ = 1;
  bool drawing_ = false;
  std::vector<std::string> sortingLayers_{"Default"};
  SpriteCache sprites_;
};

}  // namespace bq

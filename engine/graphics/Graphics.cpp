/*
 * Opens a window or a headless surface, draws the world into it, passes SDL's events on to the
 * world and reads finished pixels back. In windowed mode the scene normally goes into an offscreen
 * target fitted to the window's output and is then copied out; with drawIntoWindow it goes
 * straight to the window. Camera colour, sprites and ordered drawers are painted in that sequence.
 * The target's size and pixelScale_ tie logical pixels to output pixels, so drawing, fitting and
 * reading must agree on them.
 */
#include "engine/graphics/Graphics.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Input.h"
#include "engine/graphics/SdlPainter.h"
#include "engine/graphics/SpriteRenderer.h"

namespace bq {
namespace {

// The window opens at the logical size, or smaller when the desktop is too small for it.
constexpr float WINDOW_SHARE_OF_DESKTOP = 0.9f;
// A sleep of 16 ms holds a minimised loop to roughly 60 passes a second.
constexpr Uint32 MINIMISED_FRAME_MILLISECONDS = 16;
// A scale that is a whole number in exact arithmetic must not lose a pixel to float rounding.
constexpr float SCALE_SLACK = 1e-3f;

}  // namespace

// Falls back from a window to a headless surface. Without a renderer no painter is made, and
// Render, DrawFrameOffscreen and the two pixel readers return early.
Graphics::Graphics(World& world, GraphicsOptions options) : world_(world), options_(std::move(options)) {
  // Both sizes are divisors when the letterbox is computed, so they are kept at 1 or more.
  options_.width = std::max(1, options_.width);
  options_.height = std::max(1, options_.height);
  if (!options_.headless && !CreateWindowed()) {
    Log::Error(std::string("graphics: no window (") + SDL_GetError() + "), drawing offscreen only");
    options_.headless = true;
  }
  if (options_.headless && !CreateHeadless()) {
    Log::Error(std::string("graphics: no software renderer: ") + SDL_GetError());
  }
  if (renderer_) {
    painter_ = std::make_unique<SdlPainter>(renderer_, options_.width, options_.height);
    // CreateWindowed fitted the target before the painter existed, so the scale is handed over
    // here.
    painter_->SetPixelScale(pixelScale_);
  }
  if (Input* input = world_.TryGet<Input>()) input->SetScreenSize(options_.width, options_.height);
}

// Releases in order of dependence: the painter and the target go before the renderer they use, and
// the renderer before the window or surface it draws on.
Graphics::~Graphics() {
  painter_.reset();
  if (target_) SDL_DestroyTexture(target_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (surface_) SDL_FreeSurface(surface_);
  // Shuts the video system down only when this object started it.
  if (ownsVideo_) {
    SDL_EnableScreenSaver();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }
}

// Returns false when the window, the renderer or the target cannot be made; the constructor then
// turns to the headless path.
bool Graphics::CreateWindowed() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
    ownsVideo_ = true;
  }
  int windowWidth = options_.width;
  int windowHeight = options_.height;
  SDL_Rect desktop;
  if (SDL_GetDisplayUsableBounds(0, &desktop) == 0 && desktop.h > 0 &&
      windowHeight > desktop.h * WINDOW_SHARE_OF_DESKTOP) {
    // With 1000 usable rows the limit is 900, so a 540 x 960 window shrinks by 0.9375 to 506 x 900
    // and keeps its shape.
    float shrink = desktop.h * WINDOW_SHARE_OF_DESKTOP / windowHeight;
    windowWidth = static_cast<int>(windowWidth * shrink);
    windowHeight = static_cast<int>(windowHeight * shrink);
  }
  int windowX = SDL_WINDOWPOS_CENTERED;
  int windowY = SDL_WINDOWPOS_CENTERED;
  bool fullscreen = options_.fullscreen;
  // A remembered placement overrides the default position and size, after being fitted to the
  // displays present now.
  if (options_.placement) {
    std::vector<DisplayArea> displays;
    for (int index = 0; index < SDL_GetNumVideoDisplays(); ++index) {
      SDL_Rect usable;
      // A display whose usable bounds cannot be read is left out of the fitting.
      if (SDL_GetDisplayUsableBounds(index, &usable) == 0) displays.push_back({usable.x, usable.y, usable.w, usable.h});
    }
    WindowPlacement fitted = FitToDisplays(*options_.placement, displays);
    windowX = fitted.x;
    windowY = fitted.y;
    windowWidth = fitted.width;
    windowHeight = fitted.height;
    // Either the options or the remembered placement can ask for fullscreen.
    fullscreen = fullscreen || fitted.fullscreen;
  }
  // With high density allowed, the output can have more pixels than the window's size says, which
  // is why the target is fitted to the renderer's output.
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(options_.title.c_str(), windowX, windowY, windowWidth, windowHeight, flags);
  if (!window_) return false;
  // Until the window is seen windowed, the placement it opened with is the one to remember.
  windowed_ = {windowX, windowY, windowWidth, windowHeight, false};
  // The centring constants are not real coordinates; a window opened windowed reads back where SDL
  // put it.
  if (!fullscreen) NoteWindowedPlacement();
  SetWindowIcon();
  renderer_ = SDL_CreateRenderer(window_, -1,
                                 SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
  // A machine without an accelerated renderer still gets a window, drawn in software.
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
  if (!renderer_) return false;
  // Letterboxed to the logical size; SDL maps mouse and touch positions the same way.
  SDL_RenderSetLogicalSize(renderer_, options_.width, options_.height);
  FitTargetToOutput();
  // FitTargetToOutput returns nothing, so a null target is the sign that it failed.
  if (!target_) return false;
  SDL_DisableScreenSaver();
  // SDL starts text input with the video system; input fields start it when they take focus.
  SDL_StopTextInput();
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    Log::InfoF("graphics: window {}x{} (logical {}x{}, drawn at {}x{}), renderer {}", windowWidth, windowHeight,
               options_.width, options_.height, targetWidth_, targetHeight_, info.name);
  }
  return true;
}

// A missing or unreadable icon is logged at most and does not stop the window from opening.
void Graphics::SetWindowIcon() {
  if (options_.iconFile.empty()) return;
  SDL_Surface* icon = IMG_Load(options_.iconFile.c_str());
  if (!icon) {
    Log::ErrorF("graphics: no window icon {}: {}", options_.iconFile, IMG_GetError());
    return;
  }
  SDL_SetWindowIcon(window_, icon);
  // SDL keeps its own copy of the icon, so the surface can be freed here.
  SDL_FreeSurface(icon);
}

// Destroys the old target first. On failure target_ is null and the size fields keep their former
// values; they change only together with a new texture.
bool Graphics::MakeTarget(int width, int height) {
  if (target_) SDL_DestroyTexture(target_);
  target_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
  if (!target_) return false;
  // The copy to the window is pixel for pixel; linear only smooths a fractional letterbox edge.
  SDL_SetTextureScaleMode(target_, SDL_ScaleModeLinear);
  targetWidth_ = width;
  targetHeight_ = height;
  return true;
}

// Recreates the target when the output size calls for another one, and keeps pixelScale_ and the
// painter's scale in step with it.
void Graphics::FitTargetToOutput() {
  int outputWidth = 0;
  int outputHeight = 0;
  if (SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight) != 0 || outputWidth <= 0 || outputHeight <= 0) {
    // Without a usable output size the logical size stands in, which gives a scale of 1.
    outputWidth = options_.width;
    outputHeight = options_.height;
  }
  // The letterbox: the largest copy of the logical screen's shape inside the window.
  const float scale =
      std::min(static_cast<float>(outputWidth) / options_.width, static_cast<float>(outputHeight) / options_.height);
  // Whole pixels rounded down, as SDL sizes the letterbox's viewport: drawing in logical pixels
  // then covers the target to its last column and row.
  const int width = std::max(1, static_cast<int>(std::floor(options_.width * scale + SCALE_SLACK)));
  // A 540 x 960 screen in a 1080 x 1500 output scales by min(2, 1.5625), so the target is 843 x
  // 1500.
  const int height = std::max(1, static_cast<int>(std::floor(options_.height * scale + SCALE_SLACK)));
  // A null target, as after a device reset, is built again even when the size is unchanged.
  if (target_ && width == targetWidth_ && height == targetHeight_) return;
  const bool resized = target_ != nullptr;
  if (!MakeTarget(width, height)) return;
  // Set only once the new target exists, so a failed attempt leaves the former scale in place.
  pixelScale_ = scale;
  if (resized) Log::InfoF("graphics: window output {}x{}, drawn at {}x{}", outputWidth, outputHeight, width, height);
  if (painter_) painter_->SetPixelScale(pixelScale_);
}

// The software renderer draws straight into surface_, so target_ stays null on this path. That is
// why the drawing and reading code tests target_ before switching to it.
bool Graphics::CreateHeadless() {
  pixelScale_ = options_.headlessPixelScale > 0 ? options_.headlessPixelScale : 1;
  targetWidth_ = std::max(1, static_cast<int>(std::lround(options_.width * pixelScale_)));
  targetHeight_ = std::max(1, static_cast<int>(std::lround(options_.height * pixelScale_)));
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, targetWidth_, targetHeight_, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface_) return false;
  renderer_ = SDL_CreateSoftwareRenderer(surface_);
  return renderer_ != nullptr;
}

void Graphics::BeginFrame() { PumpEvents(); }

// Drains SDL's queue at most once per frame count, so a further call within the same frame returns
// at once.
void Graphics::PumpEvents() {
  if (pumpedFrame_ == world_.time.frameCount) return;
  pumpedFrame_ = world_.time.frameCount;
  if (options_.headless) return;
  Input* input = world_.TryGet<Input>();
  if (input) input->SetScreenSize(options_.width, options_.height);
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    // The filter sees each event first; returning true keeps it from the window handling and from
    // Input.
    if (eventFilter_ && eventFilter_(event)) continue;
    switch (event.type) {
      case SDL_QUIT: quitRequested_ = true; break;
      case SDL_WINDOWEVENT:
      case SDL_APP_WILLENTERBACKGROUND:
      case SDL_APP_DIDENTERFOREGROUND:
      case SDL_RENDER_DEVICE_RESET: HandleWindowEvent(event); break;
      case SDL_KEYDOWN:
        if (event.key.keysym.sym == SDLK_F11 ||
            (event.key.keysym.sym == SDLK_RETURN && (event.key.keysym.mod & KMOD_ALT) != 0)) {
          // Key repeats are swallowed too: holding the keys toggles once and Input does not see
          // them.
          if (!event.key.repeat) ToggleFullscreen();
          break;
        }
        if (input) input->HandleEvent(event);
        break;
      default:
        if (input) input->HandleEvent(event);
        break;
    }
  }
}

// Turns window and app events into pause, focus and quit state. The world is told through the two
// helpers, which stay silent when nothing changed.
void Graphics::HandleWindowEvent(const SDL_Event& event) {
  auto setPaused = [this](bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    world_.SetApplicationPaused(paused);
  };
  // The player's attention: the keyboard focus, and not minimised (a minimised window may keep
  // its focus on some desktops). Told to the world once per change.
  auto updateFocus = [this] {
    const bool focused = hasKeyboardFocus_ && !paused_;
    if (focused == focused_) return;
    focused_ = focused;
    world_.SetApplicationFocus(focused);
  };
  switch (event.type) {
    case SDL_APP_WILLENTERBACKGROUND:
      setPaused(true);
      // Runs after setPaused because focus is derived from paused_.
      updateFocus();
      return;
    case SDL_APP_DIDENTERFOREGROUND:
      setPaused(false);
      updateFocus();
      return;
    case SDL_RENDER_DEVICE_RESET:
      // Every texture of the renderer is gone, the offscreen target with them.
      if (painter_) painter_->ForgetTextures();
      if (target_) SDL_DestroyTexture(target_);
      // Cleared so that FitTargetToOutput builds a new texture instead of finding the size
      // unchanged.
      target_ = nullptr;
      FitTargetToOutput();
      return;
    default: break;
  }
  // The app and device events have returned by now, so the union's window member is the valid one.
  switch (event.window.event) {
    case SDL_WINDOWEVENT_CLOSE: quitRequested_ = true; break;
    case SDL_WINDOWEVENT_MINIMIZED: setPaused(true); break;
    // A minimised window can come back maximised, so both events end the pause.
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED: setPaused(false); break;
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_SIZE_CHANGED: NoteWindowedPlacement(); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: hasKeyboardFocus_ = false; break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: hasKeyboardFocus_ = true; break;
    default: break;
  }
  updateFocus();
}

// The desktop fullscreen flag consists of several bits and shares one with plain fullscreen, so
// the whole mask is compared.
bool Graphics::IsFullscreen() const {
  return window_ != nullptr &&
         (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void Graphics::ToggleFullscreen() {
  if (!window_) return;
  const bool fullscreen = IsFullscreen();
  // The rectangle has to be noted before the switch, since NoteWindowedPlacement ignores a
  // fullscreen window.
  if (!fullscreen) NoteWindowedPlacement();
  SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// Records the rectangle of a normal window only. While it is fullscreen, maximised or minimised,
// the last normal rectangle stays as the one to return to.
void Graphics::NoteWindowedPlacement() {
  if (!window_ || IsFullscreen() ||
      (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) != 0) {
    return;
  }
  SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
  SDL_GetWindowSize(window_, &windowed_.width, &windowed_.height);
}

// Combines the last windowed rectangle with the present fullscreen state; without a window there
// is nothing to remember.
std::optional<WindowPlacement> Graphics::Placement() const {
  if (!window_) return std::nullopt;
  WindowPlacement placement = windowed_;
  placement.fullscreen = IsFullscreen();
  return placement;
}

void Graphics::SetScreenSaverEnabled(bool enabled) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  if (enabled) {
    SDL_EnableScreenSaver();
  } else {
    SDL_DisableScreenSaver();
  }
}

// Shows one frame, by way of the target or directly in the window. Minimised frames always take
// the target route and end in a sleep instead of a present.
void Graphics::Render() {
  // Headless frames are drawn only when pixels are read.
  if (options_.headless || !renderer_ || !presenting_) return;
  // A resized window, a move to a display of another density, fullscreen: the target follows.
  // Not while minimised, where some desktops report no output at all.
  if (!paused_) FitTargetToOutput();
  if (options_.drawIntoWindow && !paused_) {
    DrawFrameIntoWindow();
    SDL_RenderPresent(renderer_);
    return;
  }
  // Minimised frames are drawn as well, so the drawers keep running and the target stays current
  // for pixel reads.
  DrawFrame();
  if (paused_) {
    // Minimised: nothing to show, and vsync no longer paces the loop.
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_Delay(MINIMISED_FRAME_MILLISECONDS);
    return;
  }
  // The renderer must point at the window again before the black clear and the copy. The clear
  // also blackens the bars beside the letterbox.
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, target_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

// Draws a frame without presenting it, then points a windowed renderer back at its window.
void Graphics::DrawFrameOffscreen() {
  if (!renderer_) return;
  DrawFrame();
  if (!options_.headless) SDL_SetRenderTarget(renderer_, nullptr);
}

void Graphics::DrawFrame() {
  // Without a target the renderer already draws on the headless surface.
  if (target_) SDL_SetRenderTarget(renderer_, target_);
  DrawScene(true);
}

void Graphics::DrawFrameIntoWindow() {
  SDL_SetRenderTarget(renderer_, nullptr);
  // The letterbox as the target would lie in the window: centred, whole pixels.
  int outputWidth = 0;
  int outputHeight = 0;
  SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
  const SDL_Rect letterbox{(outputWidth - targetWidth_) / 2, (outputHeight - targetHeight_) / 2, targetWidth_,
                           targetHeight_};
  // One clear of the whole window in the camera's colour (a clear is the cheap pass), the bars
  // beside the letterbox black, then the scene inside it: the window's pixels are the ones the
  // copy of the target gives. The scene is drawn in output pixels (the painter's scale), so
  // SDL's logical scaling is off while it draws; it stays on between frames, where it maps the
  // mouse and fingers onto the logical screen.
  SDL_RenderSetLogicalSize(renderer_, 0, 0);
  // The background is needed here because DrawScene is called without its own clear.
  Camera* camera = Camera::Main(world_);
  const Color background = camera ? camera->backgroundColor : Color::Black();
  painter_->Clear(background);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  // Top and bottom bars span the full width, side bars fill the rest. With 1080 output columns and
  // an 843 wide letterbox, the left bar is 118 wide and the right one 119.
  const SDL_Rect bars[] = {
      {0, 0, outputWidth, letterbox.y},
      {0, letterbox.y + letterbox.h, outputWidth, outputHeight - letterbox.y - letterbox.h},
      {0, letterbox.y, letterbox.x, letterbox.h},
      {letterbox.x + letterbox.w, letterbox.y, outputWidth - letterbox.x - letterbox.w, letterbox.h}};
  for (const SDL_Rect& bar : bars) {
    if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(renderer_, &bar);
  }
  // The viewport moves the origin to the letterbox's corner, so the scene draws with the same
  // coordinates as in the target.
  SDL_RenderSetViewport(renderer_, &letterbox);
  DrawScene(false);
  SDL_RenderSetLogicalSize(renderer_, options_.width, options_.height);
}

// Paints sprites first and the drawers over them, in rising order. The caller selects the render
// target beforehand, and passes false when it has already cleared the background.
void Graphics::DrawScene(bool clear) {
  painter_->BeginFrame(world_.time.frameCount);
  Camera* camera = Camera::Main(world_);
  if (clear) painter_->Clear(camera ? camera->backgroundColor : Color::Black());
  if (camera) DrawSprites(*camera);

  // While this is set, AddDrawer queues and RemoveDrawer only marks, so a callback can do either
  // without disturbing the list being walked.
  drawing_ = true;
  for (const Drawer& drawer : drawers_) {
    // A drawer removed by an earlier callback is skipped within this same pass.
    if (drawer.removed) continue;
    drawer.draw(*painter_);
    painter_->SetClip(std::nullopt);  // one drawer's clip never leaks into the next
  }
  drawing_ = false;
  std::erase_if(drawers_, [](const Drawer& drawer) { return drawer.removed; });
  if (!addedDrawers_.empty()) {
    for (Drawer& added : addedDrawers_) {
      // A drawer added during the pass first draws in the next one; if it was also removed
      // meanwhile, it is dropped here.
      if (!added.removed) drawers_.push_back(std::move(added));
    }
    addedDrawers_.clear();
    std::stable_sort(drawers_.begin(), drawers_.end(), [](const Drawer& a, const Drawer& b) {
      // Ids rise with each AddDrawer, so equal orders keep the sequence in which they were added.
      return a.order != b.order ? a.order < b.order : a.id < b.id;
    });
  }
  painter_->EndFrame();
  // The pixel readers check this to learn whether a frame has been drawn yet.
  drawnFrame_ = world_.time.frameCount;
}

// Collects the visible sprites, sorts them back to front and turns each one's world placement into
// a rectangle in logical pixels for the painter.
void Graphics::DrawSprites(const Camera& camera) {
  struct Item {
    int layer;
    int order;
    std::uint64_t serial;
    const SpriteRenderer* renderer;
  };
  std::vector<Item> items;
  Rect view = camera.WorldView();
  for (const SpriteRenderer* renderer : world_.FindObjectsOfType<SpriteRenderer>()) {
    if (!renderer->isActiveAndEnabled() || !renderer->sprite.HasTexture() || renderer->color.a <= 0) continue;
    Bounds bounds = renderer->bounds();
    // Sprites wholly outside the view are skipped; one that just touches its edge is kept.
    if (bounds.Max().x < view.x || bounds.Min().x > view.x + view.width || bounds.Max().y < view.y ||
        bounds.Min().y > view.y + view.height) {
      continue;
    }
    items.push_back(
        {SortingLayerIndex(renderer->sortingLayerName), renderer->sortingOrder, renderer->creationSerial(), renderer});
  }
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.order != b.order) return a.order < b.order;
    // The creation serial settles ties, so overlapping sprites of equal layer and order do not
    // swap from frame to frame.
    return a.serial < b.serial;
  });

  const float pixelsPerUnit = 1.0f / camera.WorldUnitsPerPixel();
  for (const Item& item : items) {
    const SpriteRenderer& renderer = *item.renderer;
    const Sprite& sprite = renderer.sprite;
    const Transform& transform = renderer.transform();
    Vec3 scale = transform.lossyScale();
    float degrees = transform.rotation();
    // A negative y scale is a half turn plus a mirror in x.
    float scaleX = scale.x;
    if (scale.y < 0) {
      degrees += 180;
      scaleX = -scaleX;
    }
    // A flip and a negative scale cancel each other out.
    bool mirrored = (scaleX < 0) != renderer.flipX;
    Vec2 size = sprite.WorldSize();
    float width = size.x * std::abs(scale.x) * pixelsPerUnit;
    float height = size.y * std::abs(scale.y) * pixelsPerUnit;
    // In a mirrored image the pivot is mirrored too: 0.25 becomes 0.75, so the same spot of the
    // picture stays on the anchor.
    Vec2 pivot = mirrored ? Vec2{1 - sprite.pivot.x, sprite.pivot.y} : sprite.pivot;
    Vec3 anchor = camera.WorldToScreenPoint(transform.position());
    // The anchor is where the pivot lands: with anchor x 270, width 100 and pivot 0.25, the left
    // edge is at 245.
    Rect destination{anchor.x - pivot.x * width, anchor.y - pivot.y * height, width, height};
    painter_->DrawTexture(*sprite.texture, sprite.PixelRect(), destination, degrees, pivot, renderer.color, mirrored);
  }
}

// Returns the id that RemoveDrawer takes. The list is kept sorted by order.
Graphics::DrawerId Graphics::AddDrawer(int order, std::function<void(Painter&)> draw) {
  DrawerId id = nextDrawerId_++;
  Drawer drawer{order, id, std::move(draw)};
  if (drawing_) {
    addedDrawers_.push_back(std::move(drawer));
    return id;
  }
  // upper_bound finds the place after the last equal order, so a newcomer draws over its equals.
  auto position = std::upper_bound(drawers_.begin(), drawers_.end(), order,
                                   [](int value, const Drawer& existing) { return value < existing.order; });
  drawers_.insert(position, std::move(drawer));
  return id;
}

// Marks the drawer in both lists and erases it at once only outside a drawing pass. An unknown id
// changes nothing.
void Graphics::RemoveDrawer(DrawerId id) {
  for (auto* list : {&drawers_, &addedDrawers_}) {
    for (Drawer& drawer : *list) {
      if (drawer.id == id) drawer.removed = true;
    }
  }
  if (!drawing_) std::erase_if(drawers_, [](const Drawer& drawer) { return drawer.removed; });
}

void Graphics::SetSortingLayers(std::vector<std::string> names) {
  sortingLayers_ = std::move(names);
  // The list is never left empty, so there is a layer to fall back on.
  if (sortingLayers_.empty()) sortingLayers_ = {"Default"};
}

// A layer's position in the list is its depth, later ones drawing on top. An unknown name takes
// the place of "Default", or 0 when no layer has that name.
int Graphics::SortingLayerIndex(const std::string& name) const {
  int fallback = 0;
  for (std::size_t index = 0; index < sortingLayers_.size(); ++index) {
    if (sortingLayers_[index] == name) return static_cast<int>(index);
    if (sortingLayers_[index] == "Default") fallback = static_cast<int>(index);
  }
  return fallback;
}

// Returns the rectangle in logical pixels, three channels, top row first, averaging the output
// pixels under each logical one. The rectangle counts from the bottom-left corner and may reach
// beyond the screen.
Image Graphics::ReadPixels(Rect screenRect) {
  int left = static_cast<int>(std::floor(screenRect.x));
  int bottom = static_cast<int>(std::floor(screenRect.y));
  int width = static_cast<int>(screenRect.width);
  int height = static_cast<int>(screenRect.height);
  if (width <= 0 || height <= 0) return Image(0, 0, 3);
  Image image(width, height, 3);
  if (!renderer_) return image;
  // A fresh draw is needed when Render has not filled the target: in headless mode, before the
  // first frame, or when frames go straight into the window. Otherwise the last frame is read as
  // it stands.
  if (options_.headless || drawnFrame_ < 0 || options_.drawIntoWindow) DrawFrame();
  if (target_) SDL_SetRenderTarget(renderer_, target_);

  // The part of the rectangle on the screen; the rest stays black.
  int readLeft = std::max(left, 0);
  int readRight = std::min(left + width, options_.width);
  int readBottom = std::max(bottom, 0);
  int readTop = std::min(bottom + height, options_.height);
  if (readRight > readLeft && readTop > readBottom) {
    int readWidth = readRight - readLeft;
    int readHeight = readTop - readBottom;
    // Output pixels of each logical one: [Edge(i), Edge(i + 1)), at least one.
    auto edge = [this](int logical) { return static_cast<int>(std::lround(logical * pixelScale_)); };
    const int outLeft = edge(readLeft);
    // Screen y runs up while the target's rows run down, so the top edge is measured from the
    // screen's height.
    const int outTop = edge(options_.height - readTop);
    // Edges are rounded but the target's size is rounded down, so they are capped: at scale
    // 1.5625, 540 maps to 844 while the target has 843 columns.
    const int outWidth = std::max(1, std::min(edge(readRight), targetWidth_) - outLeft);
    const int outHeight = std::max(1, std::min(edge(options_.height - readBottom), targetHeight_) - outTop);
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(outWidth) * outHeight * 3);
    // SDL's rows run top-down from the screen's top edge.
    SDL_Rect area{outLeft, outTop, outWidth, outHeight};
    if (ReadTarget(&area, rows.data(), outWidth * 3)) {
      for (int row = 0; row < readHeight; ++row) {
        // Logical row `row` from the top of the read area is screen row readTop - 1 - row; image row 0
        // is screen row bottom + height - 1.
        int imageRow = bottom + height - readTop + row;
        int y0 = edge(options_.height - readTop + row) - outTop;
        int y1 = std::max(y0 + 1, std::min(edge(options_.height - readTop + row + 1) - outTop, outHeight));
        for (int column = 0; column < readWidth; ++column) {
          int x0 = edge(readLeft + column) - outLeft;
          int x1 = std::max(x0 + 1, std::min(edge(readLeft + column + 1) - outLeft, outWidth));
          int sum[3] = {0, 0, 0};
          for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
              const std::uint8_t* pixel = &rows[(static_cast<std::size_t>(y) * outWidth + x) * 3];
              for (int channel = 0; channel < 3; ++channel) sum[channel] += pixel[channel];
            }
          }
          // Adding half the count rounds to nearest: four samples summing to 10 give (10 + 2) / 4
          // = 3.
          const int count = (y1 - y0) * (x1 - x0);
          // The offset leaves room for what lies off the screen: with left at -10, the first
          // column read goes to image column 10.
          std::uint8_t* out = image.Pixel(readLeft - left + column, imageRow);
          for (int channel = 0; channel < 3; ++channel) {
            out[channel] = static_cast<std::uint8_t>((sum[channel] + count / 2) / count);
          }
        }
      }
    }
  }
  // Back to the window, so that later drawing does not land in the target by accident.
  if (target_) SDL_SetRenderTarget(renderer_, nullptr);
  return image;
}

// Unlike ReadPixels, returns the whole frame at output resolution, one image pixel per target
// pixel without averaging.
Image Graphics::ReadOutputPixels() {
  if (!renderer_) return Image(0, 0, 3);
  if (options_.headless || drawnFrame_ < 0 || options_.drawIntoWindow) DrawFrame();
  if (target_) SDL_SetRenderTarget(renderer_, target_);
  Image image(targetWidth_, targetHeight_, 3);
  SDL_Rect area{0, 0, targetWidth_, targetHeight_};
  ReadTarget(&area, image.Pixel(0, 0), targetWidth_ * 3);
  if (target_) SDL_SetRenderTarget(renderer_, nullptr);
  return image;
}

// Reads packed RGB bytes from the current render target, so the caller has to select it first. On
// failure it logs, and ReadPixels then skips its averaging.
bool Graphics::ReadTarget(SDL_Rect* area, std::uint8_t* rows, int pitch) {
  if (SDL_RenderReadPixels(renderer_, area, SDL_PIXELFORMAT_RGB24, rows, pitch) == 0) return true;
  Log::Error(std::string("graphics: reading pixels failed: ") + SDL_GetError());
  return false;
}

}  // namespace bq

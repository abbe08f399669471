/*
 * Turns the viewer's keys and pad buttons into pause, speed and single-step state for a replay,
 * and draws a status band over it. Events arrive through the filter set on Graphics or through
 * PollIdle, and both end in HandleEvent, which changes mode_, steps_ and back_. The caller can
 * then ask TakeFrame whether the next frame may run and TakePaceRestart whether the mode has
 * changed. The world must outlive this object, since the destructor takes its callbacks out of
 * Graphics again.
 */
#include "engine/runner/PlaybackControls.h"

#include <SDL.h>

#include "engine/World.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Painter.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Paths.h"

namespace bq {
namespace {

// Above the UI (100 and up) and its overlays (200 and up).
constexpr int OVERLAY_ORDER = 300;
constexpr float BAND_HEIGHT = 74;

// Raw joystick events count as the player's although no control here uses them; device events such
// as a pad being plugged in do not.
bool IsPlayersInput(Uint32 type) {
  switch (type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
    case SDL_JOYAXISMOTION:
    case SDL_JOYHATMOTION: return true;
    default: return false;
  }
}

}  // namespace

PlaybackControls::PlaybackControls(World& world, const std::string& locale) : world_(world) {
  // The game's own tables, with the player's language selected (the world's own is the replay's).
  const Localization& recorded = world_.Get<Localization>();
  // A temporary second Localization: its strings are copied into texts_, so the world's own
  // selected locale stays untouched.
  const Localization player(world_.Get<PathSystem>().paths.gameDataDir / "locales",
                            locale.empty() ? recorded.SelectedLocale() : locale);
  for (const char* key :
       {"PLAYBACK_SPEED_NORMAL", "PLAYBACK_SPEED_DOUBLE", "PLAYBACK_STEP", "PLAYBACK_ENDED", "PLAYBACK_HINT"}) {
    texts_[key] = player.GetLocalizedString("UI", key);
  }
  Graphics& graphics = world_.Get<Graphics>();
  graphics.SetEventFilter([this](const SDL_Event& event) { return HandleEvent(event); });
  drawer_ = graphics.AddDrawer(OVERLAY_ORDER, [this](Painter& painter) { Draw(painter); });
}

PlaybackControls::~PlaybackControls() {
  Graphics& graphics = world_.Get<Graphics>();
  // Both callbacks capture this, so they must be gone before the object is.
  graphics.SetEventFilter({});
  graphics.RemoveDrawer(drawer_);
}

void PlaybackControls::PollIdle() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_QUIT) quit_ = true;
    HandleEvent(event);
  }
}

bool PlaybackControls::TakeFrame() {
  // Outside pause every frame runs. Paused, each queued step buys one: with steps_ at 2 the next
  // three calls give true, true, false.
  if (mode_ != Mode::Paused) return true;
  if (steps_ == 0) return false;
  --steps_;
  return true;
}

bool PlaybackControls::TakePaceRestart() {
  // Reading clears the flag, so several mode changes between two calls are reported as one.
  const bool restart = paceRestart_;
  paceRestart_ = false;
  return restart;
}

void PlaybackControls::SetMode(Mode mode) {
  // Staying in the same mode keeps the queued steps, which lets repeated step presses add up; a
  // real change drops them.
  if (mode == mode_) return;
  mode_ = mode;
  steps_ = 0;
  paceRestart_ = true;
}

bool PlaybackControls::HandleEvent(const SDL_Event& event) {
  // The window's focus belongs to the player, not to the replayed match (which would pause).
  if (event.type == SDL_WINDOWEVENT &&
      (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST || event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)) {
    return true;
  }
  if (!IsPlayersInput(event.type)) return false;
  // Auto-repeat of a held key is ignored here, or holding space would keep toggling the pause; the
  // event still returns true below.
  if (event.type == SDL_KEYDOWN && event.key.repeat == 0) {
    switch (event.key.keysym.sym) {
      case SDLK_1: SetMode(Mode::Normal); break;
      case SDLK_2: SetMode(Mode::Double); break;
      case SDLK_SPACE: SetMode(mode_ == Mode::Paused ? Mode::Normal : Mode::Paused); break;
      case SDLK_RIGHT:
      case SDLK_PERIOD:
        // Pausing comes first because a change of mode zeroes steps_: from Normal, one press
        // leaves steps_ at 1 and a second makes it 2.
        SetMode(Mode::Paused);
        ++steps_;
        break;
      case SDLK_ESCAPE:
      case SDLK_BACKSPACE:
      case SDLK_AC_BACK: back_ = true; break;
      default: break;
    }
  }
  if (event.type == SDL_CONTROLLERBUTTONDOWN) {
    switch (event.cbutton.button) {
      case SDL_CONTROLLER_BUTTON_X: SetMode(mode_ == Mode::Double ? Mode::Normal : Mode::Double); break;
      case SDL_CONTROLLER_BUTTON_A: SetMode(mode_ == Mode::Paused ? Mode::Normal : Mode::Paused); break;
      case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        SetMode(Mode::Paused);
        ++steps_;
        break;
      case SDL_CONTROLLER_BUTTON_B:
      case SDL_CONTROLLER_BUTTON_BACK: back_ = true; break;
      default: break;
    }
  }
  return true;
}

const std::string& PlaybackControls::StatusText() const {
  // The end of the replay outranks whatever mode is set.
  const char* key = ended_                  ? "PLAYBACK_ENDED"
                    : mode_ == Mode::Double ? "PLAYBACK_SPEED_DOUBLE"
                    : mode_ == Mode::Paused ? "PLAYBACK_STEP"
                                            : "PLAYBACK_SPEED_NORMAL";
  auto found = texts_.find(key);
  return found == texts_.end() ? noText_ : found->second;
}

void PlaybackControls::Draw(Painter& painter) {
  const Graphics& graphics = world_.Get<Graphics>();
  const float width = static_cast<float>(graphics.ScreenWidth());
  // At the foot of the screen, clear of the name plates and the scores.
  const float top = BAND_HEIGHT;
  // Here y grows upwards from the foot of the screen: the band covers 0 to 74, the hint 6 to 32
  // and the status 34 to 68.
  painter.FillRect({0, 0, width, BAND_HEIGHT}, Color{0.08f, 0.08f, 0.14f, 0.72f});
  TextLook statusLook;
  statusLook.fontSize = 26;
  statusLook.bold = true;
  statusLook.wordWrap = false;
  statusLook.autoSize = true;
  status_.Draw(painter, StatusText(), statusLook, {12, top - 40, width - 24, 34}, 1, painter.PixelScale(),
               Color{1, 1, 1, 1});
  TextLook hintLook;
  hintLook.fontSize = 17;
  hintLook.wordWrap = false;
  hintLook.autoSize = true;
  hintLook.fontSizeMin = 10;
  hint_.Draw(painter, texts_.at("PLAYBACK_HINT"), hintLook, {12, top - BAND_HEIGHT + 6, width - 24, 26}, 1,
             painter.PixelScale(), Color{0.9f, 0.9f, 0.95f, 1});
}

}  // namespace bq

/*
 * Gathers mouse, finger, keyboard, text and gamepad input, real or injected, and turns it into
 * state that is renewed once per frame. HandleEvent sorts SDL events as they come in: fingers, the
 * mouse source's output and injected touches all join one queue in the touch tracker, while keys
 * and text wait in pending lists. BeginFrame then advances the sources and the tracker and swaps
 * the pending lists in, so input arriving after it shows in the next frame. Keys and gamepads also
 * drive the shared control source, which BeginFrame reads into controls_.
 */
#include "engine/graphics/Input.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/World.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MouseTouchSource.h"
#include "engine/graphics/SdlGamepads.h"
#include "engine/graphics/TouchTracker.h"

namespace bq {

const char* TouchPhaseName(TouchPhase phase) {
  switch (phase) {
    case TouchPhase::Began: return "Began";
    case TouchPhase::Moved: return "Moved";
    case TouchPhase::Stationary: return "Stationary";
    case TouchPhase::Ended: return "Ended";
    case TouchPhase::Canceled: return "Canceled";
  }
  // Reached only by a value outside the enumerators; with no default case above, a compiler can
  // still warn when a new phase is left out.
  return "Canceled";
}

// Both callbacks capture this, so the object must stay at one address for as long as the mouse
// source lives.
Input::Input(World& world)
    : world_(world),
      tracker_(std::make_unique<TouchTracker>()),
      mouse_(std::make_unique<MouseTouchSource>([this](int preferred) { return AllocateFingerId(preferred); },
                                                [this](FingerEvent event) { tracker_->Queue(event); })),
      controlSource_(std::make_unique<ControlSource>()) {}

// Defined here because destroying the unique_ptr members needs their complete types, which this
// file includes.
Input::~Input() = default;

void Input::SetScreenSize(int width, int height) {
  screenWidth_ = width;
  screenHeight_ = height;
}

// The order matters: events are pumped first, then the sources advance, and only then is the
// frame's state taken from what they queued.
void Input::BeginFrame() {
  Graphics* graphics = world_.TryGet<Graphics>();
  if (graphics) graphics->PumpEvents();
  if (gamepads_ && gamepads_->IsStarted() && (graphics == nullptr || graphics->IsHeadless())) {
    // No window pumps SDL's events: the pads' events are read here.
    SDL_Event event;
    while (SDL_PollEvent(&event)) HandleEvent(event);
  }
  controls_ = controlSource_->Advance(world_.time.unscaledTime);
  controlsClaimed_ = false;
  // Runs before the tracker advances, so that finger events the mouse source queues on this tick
  // count in this frame.
  mouse_->Tick(world_.time.unscaledTime);
  tracker_->Advance();
  touches_ = tracker_->touches();

  // Each touch gives at most one pointer event. A cancelled touch becomes Up, so a listener
  // holding a press is always let go but cannot tell it from a normal release.
  pointerEvents_.clear();
  for (const Touch& touch : touches_) {
    switch (touch.phase) {
      case TouchPhase::Began: pointerEvents_.push_back({touch.fingerId, PointerEventType::Down, touch.position}); break;
      case TouchPhase::Moved: pointerEvents_.push_back({touch.fingerId, PointerEventType::Move, touch.position}); break;
      case TouchPhase::Ended:
      case TouchPhase::Canceled:
        pointerEvents_.push_back({touch.fingerId, PointerEventType::Up, touch.position});
        break;
      case TouchPhase::Stationary: break;
    }
  }
  // A moved-from vector has unspecified contents, so each pending list is cleared after the move
  // to start the next frame empty.
  textEvents_ = std::move(pendingTextEvents_);
  pendingTextEvents_.clear();
  keysPressed_ = std::move(pendingKeys_);
  pendingKeys_.clear();
  keyChanges_ = std::move(pendingKeyChanges_);
  pendingKeyChanges_.clear();
  if (gamepads_) {
    padChanges_ = gamepads_->TakeChanges();
  } else {
    padChanges_.clear();
  }
}

Touch Input::GetTouch(int index) const {
  // A bad index is logged and gives a default Touch; TryGetTouch returns an error for the same
  // case without logging.
  if (index < 0 || index >= touchCount()) {
    Log::ErrorF("input: GetTouch({}) with {} touches", index, touchCount());
    return Touch{};
  }
  return touches_[static_cast<std::size_t>(index)];
}

Result<Touch> Input::TryGetTouch(int index) const {
  if (index < 0 || index >= touchCount()) return Error{"Index out of bounds."};
  return touches_[static_cast<std::size_t>(index)];
}

bool Input::WasKeyPressed(int sdlKeycode) const {
  return std::find(keysPressed_.begin(), keysPressed_.end(), sdlKeycode) != keysPressed_.end();
}

// The gamepad object is made once and kept even if Start fails, so a later call tries again;
// BeginFrame therefore checks IsStarted as well as the pointer.
bool Input::EnableGamepads() {
  if (!gamepads_) gamepads_ = std::make_unique<SdlGamepads>(*controlSource_);
  return gamepads_->Start();
}

int Input::GamepadCount() const { return gamepads_ ? gamepads_->OpenCount() : 0; }

void Input::StartTextInput() {
  // The flag is set even without SDL's video subsystem, so injected text and keys reach a field in
  // headless runs too.
  textInputActive_ = true;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StartTextInput();
}

void Input::StopTextInput() {
  textInputActive_ = false;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StopTextInput();
}

// Moved and Stationary both queue a Move. The caller's finger id is used as it is, without
// AllocateFingerId, so it must not clash with a finger already in use.
void Input::InjectTouch(int fingerId, TouchPhase phase, Vec2 screenPosition) {
  FingerAction action = FingerAction::Move;
  if (phase == TouchPhase::Began) action = FingerAction::Down;
  if (phase == TouchPhase::Ended) action = FingerAction::Up;
  if (phase == TouchPhase::Canceled) action = FingerAction::Cancel;
  tracker_->Queue({fingerId, action, screenPosition});
}

void Input::InjectText(std::string text) {
  if (textInputActive_) pendingTextEvents_.push_back({TextEventType::Text, std::move(text)});
}

// Counts as a press for WasKeyPressed and, during text input, as an editing key. It adds no key
// change and does not touch the control source.
void Input::InjectKey(int sdlKeycode) {
  pendingKeys_.push_back(sdlKeycode);
  if (!textInputActive_) return;
  if (sdlKeycode == SDLK_BACKSPACE) pendingTextEvents_.push_back({TextEventType::Backspace, {}});
  if (sdlKeycode == SDLK_RETURN || sdlKeycode == SDLK_KP_ENTER)
    pendingTextEvents_.push_back({TextEventType::Return, {}});
}

Vec2 Input::TwistFingerPosition(Vec2 pivot, float degrees) { return pivot + Rotate({TWIST_RADIUS_PIXELS, 0}, degrees); }

// Returns the preferred id if the tracker does not mention it, otherwise the lowest free one from
// 0: with 0 and 1 taken, asking for 0 gives 2. Nothing is reserved, so the caller must queue an
// event with the id before asking again.
int Input::AllocateFingerId(int preferred) const {
  if (!tracker_->Mentions(preferred)) return preferred;
  int id = 0;
  while (tracker_->Mentions(id)) ++id;
  return id;
}

void Input::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL: HandleMouseEvent(event); break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: HandleFingerEvent(event); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT: HandleKeyEvent(event); break;
    case SDL_CONTROLLERBUTTONDOWN:
      // Only a button press the gamepads accept switches to controls; other pad events go through
      // the default case and leave usesControls_ alone.
      if (gamepads_ && gamepads_->HandleEvent(event)) usesControls_ = true;
      break;
    default:
      if (gamepads_) gamepads_->HandleEvent(event);
      break;
  }
}

void Input::HandleMouseEvent(const SDL_Event& event) {
  // SDL also reports touches as mouse events; those come in as fingers already.
  auto screenPoint = [this](int x, int y) {
    // SDL counts y downwards from the top, the logical screen upwards from the bottom: at height
    // 960, y 100 becomes 860.
    return Vec2{static_cast<float>(x), static_cast<float>(screenHeight_ - y)};
  };
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (event.button.which == SDL_TOUCH_MOUSEID) return;
      MouseTouchSource::Button button;
      if (event.button.button == SDL_BUTTON_LEFT) {
        button = MouseTouchSource::Button::Left;
      } else if (event.button.button == SDL_BUTTON_RIGHT) {
        button = MouseTouchSource::Button::Right;
      } else {
        return;
      }
      Vec2 position = screenPoint(event.button.x, event.button.y);
      if (event.type == SDL_MOUSEBUTTONDOWN) {
        usesMouse_ = true;
        usesControls_ = false;
        mouse_->ButtonDown(button, position);
      } else {
        mouse_->ButtonUp(button, position);
      }
      break;
    }
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID) return;
      mouse_->Motion(screenPoint(event.motion.x, event.motion.y), static_cast<float>(event.motion.xrel));
      break;
    case SDL_MOUSEWHEEL: {
      if (event.wheel.which == SDL_TOUCH_MOUSEID) return;
      float steps = event.wheel.preciseY;
      // With flipped scrolling SDL reports the opposite sign; negating it gives the same direction
      // on every setup, so a flipped 1.5 becomes -1.5.
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
      mouse_->Wheel(steps, world_.time.unscaledTime);
      break;
    }
    default: break;
  }
}

// Positions are clamped to the screen and y is turned over: on 540 x 960, a finger at (0.25, 0.1)
// lands at (135, 864).
void Input::HandleFingerEvent(const SDL_Event& event) {
  const SDL_TouchFingerEvent& finger = event.tfinger;
  // Fingers SDL makes up from the mouse: the mouse source has them already.
  if (finger.touchId == SDL_MOUSE_TOUCHID) return;
  // Under a logical size SDL gives positions normalised over the logical screen, top-left origin.
  Vec2 position{std::clamp(finger.x, 0.0f, 1.0f) * static_cast<float>(screenWidth_),
                (1.0f - std::clamp(finger.y, 0.0f, 1.0f)) * static_cast<float>(screenHeight_)};
  // The key pairs device and finger, as two touch devices may use the same finger id.
  auto key = std::make_pair(static_cast<std::int64_t>(finger.touchId), static_cast<std::int64_t>(finger.fingerId));
  auto found = screenFingers_.find(key);
  switch (event.type) {
    case SDL_FINGERDOWN: {
      usesMouse_ = false;
      usesControls_ = false;
      if (found != screenFingers_.end()) {
        // A second down for a finger already held is queued as a move, keeping one Down per Up and
        // the id it has.
        tracker_->Queue({found->second, FingerAction::Move, position});
        return;
      }
      int id = AllocateFingerId(0);
      screenFingers_.emplace(key, id);
      tracker_->Queue({id, FingerAction::Down, position});
      break;
    }
    case SDL_FINGERMOTION:
      if (found != screenFingers_.end()) tracker_->Queue({found->second, FingerAction::Move, position});
      break;
    case SDL_FINGERUP:
      // An up without a known down has no id to end and is dropped, as are such motions above.
      if (found == screenFingers_.end()) return;
      tracker_->Queue({found->second, FingerAction::Up, position});
      screenFingers_.erase(found);
      break;
    default: break;
  }
}

void Input::HandleKeyEvent(const SDL_Event& event) {
  if (event.type == SDL_TEXTINPUT) {
    if (textInputActive_) pendingTextEvents_.push_back({TextEventType::Text, event.text.text});
    return;
  }
  // Runs before the filters below, so the control source also sees releases and auto-repeats.
  MapKeyToControl(event);
  // Holds both presses and releases, without auto-repeats; pendingKeys_ below takes only the
  // presses.
  if (!event.key.repeat) pendingKeyChanges_.emplace_back(event.key.keysym.sym, event.type == SDL_KEYDOWN);
  if (event.type == SDL_KEYUP) return;
  SDL_Keycode key = event.key.keysym.sym;
  if (!event.key.repeat) pendingKeys_.push_back(key);
  // Backspace repeats while held, as in any text field.
  if (!textInputActive_) return;
  if (key == SDLK_BACKSPACE) pendingTextEvents_.push_back({TextEventType::Backspace, {}});
  // Unlike backspace, a held return counts once, so it cannot submit a field repeatedly.
  if (!event.key.repeat && (key == SDLK_RETURN || key == SDLK_KP_ENTER)) {
    pendingTextEvents_.push_back({TextEventType::Return, {}});
  }
}

// Several keys can share one control button, such as Q and Z for TurnLeft; unmapped keys return
// without touching the control source.
void Input::MapKeyToControl(const SDL_Event& event) {
  std::optional<ControlButton> button;
  switch (event.key.keysym.sym) {
    case SDLK_UP: button = ControlButton::Up; break;
    case SDLK_DOWN: button = ControlButton::Down; break;
    case SDLK_LEFT: button = ControlButton::Left; break;
    case SDLK_RIGHT: button = ControlButton::Right; break;
    case SDLK_q:
    case SDLK_z: button = ControlButton::TurnLeft; break;
    case SDLK_e:
    case SDLK_x: button = ControlButton::TurnRight; break;
    case SDLK_SPACE:
    case SDLK_RETURN:
    case SDLK_KP_ENTER: button = ControlButton::Confirm; break;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: button = ControlButton::Back; break;
    default: return;
  }
  if (event.type == SDL_KEYUP) {
    // Released whatever the text input state: a key held when a field took the focus still ends.
    controlSource_->Release(ControlSource::KEYBOARD, *button);
    return;
  }
  // Typing into a field: letters, space, arrows and enter are the field's.
  if (textInputActive_ && *button != ControlButton::Back) return;
  controlSource_->Press(ControlSource::KEYBOARD, *button);
  usesControls_ = true;
}

}  // namespace bq

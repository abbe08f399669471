/*
 * Opens SDL game controllers and turns their events into presses, releases and stick positions on
 * a ControlSource, each pad under its own device number. Start has to succeed before added pads
 * are opened; after that HandleEvent brings in pads, input and removals. Membership in open_
 * decides what counts: button and axis events of a pad that is not in it are consumed without
 * effect. What the open pads do also collects in changes_ until TakeChanges hands it over.
 */
#include "engine/graphics/SdlGamepads.h"

#include <SDL.h>

#include <optional>
#include <string>
#include <utility>

#include "engine/Log.h"
#include "engine/graphics/ControlSource.h"

namespace bq {
namespace {

// Pads are told apart from the keyboard (device 0) by their joystick instance id + 1.
int DeviceOf(SDL_JoystickID instance) { return static_cast<int>(instance) + 1; }

// A button without a control gives nullopt: HandleEvent still records it as a change but presses
// nothing.
std::optional<ControlButton> ButtonOf(Uint8 button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return ControlButton::Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return ControlButton::Down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return ControlButton::Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return ControlButton::Right;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return ControlButton::TurnLeft;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return ControlButton::TurnRight;
    case SDL_CONTROLLER_BUTTON_A: return ControlButton::Confirm;
    case SDL_CONTROLLER_BUTTON_B:
    case SDL_CONTROLLER_BUTTON_BACK: return ControlButton::Back;
    case SDL_CONTROLLER_BUTTON_START: return ControlButton::Start;
    default: return std::nullopt;
  }
}

// The raw range is lopsided, -32768 to 32767, so each side has its own divisor and both ends land
// exactly on -1 and 1.
float AxisValue(Sint16 raw) { return raw < 0 ? raw / 32768.0f : raw / 32767.0f; }

}  // namespace

// Controllers are closed while their subsystem still runs. SDL counts subsystem starts, so the
// quit happens only when Start really made one.
SdlGamepads::~SdlGamepads() {
  for (auto& [instance, controller] : open_) SDL_GameControllerClose(controller);
  open_.clear();
  if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool SdlGamepads::Start() {
  if (started_) return true;
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    Log::ErrorF("input: no game pads ({})", SDL_GetError());
    return false;
  }
  started_ = true;
  // Pads present at the start come as added events too; opening them here makes them usable in
  // the first frame, and the added events then find them open.
  for (int index = 0; index < SDL_NumJoysticks(); ++index) Open(index);
  return true;
}

void SdlGamepads::Open(int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  // A device index is just a place in SDL's current list and shifts as pads come and go. The
  // instance id stays with a connected pad, so it is the key.
  SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  // A pad opened by Start comes here again with its added event; this keeps it from being opened
  // and recorded as attached twice.
  if (open_.count(instance)) return;
  SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
  if (controller == nullptr) {
    Log::ErrorF("input: cannot open game pad {} ({})", deviceIndex, SDL_GetError());
    return;
  }
  open_[instance] = controller;
  changes_.push_back({PadChange::Kind::Attached, -1, {}});
  const char* name = SDL_GameControllerName(controller);
  Log::InfoF("input: game pad connected: {}", name ? name : "unnamed");
}

void SdlGamepads::Close(int instanceId) {
  auto found = open_.find(instanceId);
  if (found == open_.end()) return;
  SDL_GameControllerClose(found->second);
  open_.erase(found);
  // A pad pulled out with a button held may not send the release, so the whole device is let go at
  // once.
  controls_.ReleaseDevice(DeviceOf(instanceId));
  changes_.push_back({PadChange::Kind::Detached, -1, {}});
  Log::Info("input: game pad disconnected");
}

bool SdlGamepads::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
      // In an added event `which` is a device index; in the removed event and the input events
      // below it is an instance id.
      if (started_) Open(event.cdevice.which);
      return true;
    case SDL_CONTROLLERDEVICEREMOVED: Close(event.cdevice.which); return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      if (!open_.count(event.cbutton.which)) return true;
      const bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
      // Recorded before the mapping, so buttons that drive no control are in the list as well.
      changes_.push_back({down ? PadChange::Kind::ButtonDown : PadChange::Kind::ButtonUp, event.cbutton.button, {}});
      std::optional<ControlButton> button = ButtonOf(event.cbutton.button);
      if (!button) return true;
      if (down) {
        controls_.Press(DeviceOf(event.cbutton.which), *button);
      } else {
        controls_.Release(DeviceOf(event.cbutton.which), *button);
      }
      return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
      auto found = open_.find(event.caxis.which);
      if (found == open_.end()) return true;
      if (event.caxis.axis != SDL_CONTROLLER_AXIS_LEFTX && event.caxis.axis != SDL_CONTROLLER_AXIS_LEFTY) return true;
      // Both axes are read together: the stick is one position. SDL's y grows downwards.
      float x = AxisValue(SDL_GameControllerGetAxis(found->second, SDL_CONTROLLER_AXIS_LEFTX));
      // A stick pushed fully up reads -32768, which becomes -1 and is negated to 1.
      float y = -AxisValue(SDL_GameControllerGetAxis(found->second, SDL_CONTROLLER_AXIS_LEFTY));
      controls_.SetStick(DeviceOf(event.caxis.which), {x, y});
      changes_.push_back({PadChange::Kind::Stick, -1, {x, y}});
      return true;
    }
    default: return false;
  }
}

// The exchange leaves an empty list behind, so each change is handed out once.
std::vector<PadChange> SdlGamepads::TakeChanges() { return std::exchange(changes_, {}); }

}  // namespace bq

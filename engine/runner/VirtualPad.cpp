/*
 * Passes button and stick values to SDL through a virtual joystick that it owns. Attach creates
 * and opens the device, and Detach, which the destructor also runs, removes it. A null joystick_
 * means no pad, and the setters then do nothing.
 */
#include "engine/runner/VirtualPad.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace bq {
namespace {

Sint16 AxisOf(float value) {
  // Clamped first, as a larger value would not fit in 16 bits. The negative side has one more
  // step, hence two factors: -1 gives -32768 and 1 gives 32767.
  value = std::clamp(value, -1.0f, 1.0f);
  return static_cast<Sint16>(value < 0 ? std::lround(value * 32768.0f) : std::lround(value * 32767.0f));
}

}  // namespace

VirtualPad::~VirtualPad() { Detach(); }

Status VirtualPad::Attach() {
  if (joystick_) return Success();
  if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return Error{"virtual pad: SDL's game pads are not started"};
  SDL_VirtualJoystickDesc desc;
  SDL_zero(desc);
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "Binquake virtual pad";
  int index = SDL_JoystickAttachVirtualEx(&desc);
  if (index < 0) return Error{std::string("virtual pad: ") + SDL_GetError()};
  joystick_ = SDL_JoystickOpen(index);
  if (!joystick_) {
    // The message is copied before detaching, which could replace SDL's error text.
    std::string message = std::string("virtual pad: ") + SDL_GetError();
    SDL_JoystickDetachVirtual(index);
    return Error{message};
  }
  return Success();
}

void VirtualPad::Detach() {
  if (!joystick_) return;
  if (!SDL_WasInit(SDL_INIT_JOYSTICK)) {
    // SDL's pads were shut down first: it closed and detached every joystick itself.
    joystick_ = nullptr;
    return;
  }
  // Read before closing, while the pointer is valid. Device indices shift as pads come and go, so
  // the index is looked up again by this id.
  SDL_JoystickID instance = SDL_JoystickInstanceID(joystick_);
  SDL_JoystickClose(joystick_);
  joystick_ = nullptr;
  for (int index = 0; index < SDL_NumJoysticks(); ++index) {
    if (SDL_JoystickGetDeviceInstanceID(index) == instance) {
      SDL_JoystickDetachVirtual(index);
      break;
    }
  }
}

void VirtualPad::SetButton(int button, bool down) {
  if (joystick_) SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0);
}

void VirtualPad::SetStick(Vec2 position) {
  if (!joystick_) return;
  SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX, AxisOf(position.x));
  // SDL's y grows downwards.
  SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTY, AxisOf(-position.y));
}

}  // namespace bq

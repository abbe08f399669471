#pragma once
// A game pad made up in software (SDL's virtual joystick with the standard pad layout), for
// scripts and tests: the game sees it through SDL like a real pad, with its added and removed
// events and its button and axis events. Needs SDL's game controller subsystem started
// (Input::EnableGamepads). Changes reach the game at SDL's next event pump.
#include "engine/Math.h"
#include "engine/platform/Result.h"

struct _SDL_Joystick;

namespace bq {

class VirtualPad {
 public:
  VirtualPad() = default;
  ~VirtualPad();
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;

  Status Attach();
  void Detach();
  bool IsAttached() const { return joystick_ != nullptr; }
  // `button`: an SDL_GameControllerButton.
  void SetButton(int button, bool down);
  // Left stick, each axis -1..1, y up.
  void SetStick(Vec2 position);

 private:
  _SDL_Joystick* joystick_ = nullptr;
};

}  // namespace bq

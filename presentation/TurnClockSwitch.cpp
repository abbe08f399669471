#include "presentation/TurnClockSwitch.h"

#include "core/TurnClock.h"
#include "engine/World.h"
#include "engine/ui/Toggle.h"

namespace bq {

void TurnClockSwitch::Awake() {
  RegisterOperation("ToggleTurnClock", [this] { ToggleTurnClock(); });
}

void TurnClockSwitch::Start() {
  Toggle* control = toggle.Get();
  if (control == nullptr) return;
  // Set first, connect after: showing the stored state must not store it again.
  control->SetIsOnWithoutNotify(TurnClock::IsOnForLocalMatches(world()));
  control->AddValueChangedListener([this](bool on) { TurnClock::SetOnForLocalMatches(world(), on); });
}

void TurnClockSwitch::ToggleTurnClock() {
  bool on = !TurnClock::IsOnForLocalMatches(world());
  if (Toggle* control = toggle.Get()) {
    control->SetIsOn(on);  // its listener stores the choice
  } else {
    TurnClock::SetOnForLocalMatches(world(), on);
  }
}

}  // namespace bq

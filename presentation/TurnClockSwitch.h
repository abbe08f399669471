#pragma once
// TurnClockSwitch: the settings screen's switch for the turn clock of two players on one device
// (core/TurnClock.h): it shows the stored choice and stores each change. Online turns always
// have the clock.
#include "engine/Component.h"
#include "engine/Ref.h"

namespace bq {

class Toggle;

class TurnClockSwitch : public ComponentOf<TurnClockSwitch> {
 public:
  Ref<Toggle> toggle;

  void Awake() override;
  void Start() override;
  // Flips the stored choice (the switch's value-changed binding).
  void ToggleTurnClock();
};

}  // namespace bq

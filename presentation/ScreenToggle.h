#pragma once
// Shows or hides one screen from a control: the operation "OpenClose" flips the target's active
// flag, "Open" shows it, "Close" hides it. For screens that have no controller operation of
// their own (the credits list).
#include "engine/Component.h"
#include "engine/Ref.h"

namespace bq {

class ScreenToggle : public ComponentOf<ScreenToggle> {
 public:
  Ref<GameObject> target;

  void Awake() override;
  void RemapReferences(const CloneMap& map) override { target = map.Map(target); }
};

}  // namespace bq

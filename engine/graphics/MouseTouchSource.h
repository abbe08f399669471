#pragma once
// The mouse as a touch source: the left button is a finger (id 0 when free), and a twist
// gesture gives mouse users the two-finger turn (see Input.h for the gesture). Positions are
// screen pixels, origin bottom-left. Free of SDL so it can be tested on its own.
#include <functional>

#include "engine/Math.h"
#include "engine/graphics/TouchTracker.h"

namespace bq {

class MouseTouchSource {
 public:
  enum class Button { Left, Right };
  using AllocateId = std::function<int(int preferred)>;
  using Emit = std::function<void(FingerEvent)>;

  MouseTouchSource(AllocateId allocate, Emit emit) : allocate_(std::move(allocate)), emit_(std::move(emit)) {}

  void ButtonDown(Button button, Vec2 position);
  void ButtonUp(Button button, Vec2 position);
  // `dx`: horizontal movement in screen pixels since the last motion.
  void Motion(Vec2 position, float dx);
  // `steps`: wheel steps, positive away from the user; `now`: unscaled seconds.
  void Wheel(float steps, double now);
  // Lifts the wheel's twist fingers once the wheel has rested long enough.
  void Tick(double now);

 private:
  enum class TwistMode { None, Right, Wheel };

  void StartTwist(TwistMode mode);
  void EndTwist();
  void PlaceTurnFinger();

  AllocateId allocate_;
  Emit emit_;
  Vec2 mouse_;
  int leftFinger_ = -1;
  Vec2 leftPosition_;
  Vec2 leftOffset_;  // finger 0 minus the pointer, after a twist held finger 0 still
  TwistMode twist_ = TwistMode::None;
  int pivotFinger_ = -1;
  bool pivotSynthetic_ = false;
  Vec2 pivot_;
  int turnFinger_ = -1;
  float angle_ = 0;
  double lastWheel_ = 0;
};

}  // namespace bq

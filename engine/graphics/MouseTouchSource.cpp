/*
 * Turns mouse buttons, motion and wheel steps into finger events for at most two fingers, passed
 * to emit_ as they happen. The left button holds one finger; a twist adds a turning finger and,
 * when the left button is up, a synthetic pivot finger too. Between StartTwist and EndTwist,
 * pivot_ and angle_ alone decide where the turning finger stands. Tick must be called regularly,
 * because a resting wheel sends no event that could end its twist.
 */
#include "engine/graphics/MouseTouchSource.h"

#include "engine/graphics/Input.h"

namespace bq {

void MouseTouchSource::ButtonDown(Button button, Vec2 position) {
  mouse_ = position;
  if (button == Button::Left) {
    // With a twist of two synthetic fingers under way, the left button has no finger to be.
    if (leftFinger_ >= 0 || (twist_ != TwistMode::None && pivotSynthetic_)) return;
    leftFinger_ = allocate_(0);
    leftPosition_ = position;
    leftOffset_ = {};
    emit_({leftFinger_, FingerAction::Down, leftPosition_});
    return;
  }
  if (twist_ == TwistMode::Wheel) {
    twist_ = TwistMode::Right;  // the wheel's twist goes on under the right button
    return;
  }
  if (twist_ == TwistMode::None) StartTwist(TwistMode::Right);
}

void MouseTouchSource::ButtonUp(Button button, Vec2 position) {
  mouse_ = position;
  if (button == Button::Left) {
    if (leftFinger_ < 0) return;
    // The twist ends first, so the turning finger lifts before the finger it turns about.
    if (twist_ != TwistMode::None && !pivotSynthetic_) EndTwist();
    emit_({leftFinger_, FingerAction::Up, leftPosition_});
    leftFinger_ = -1;
    return;
  }
  if (twist_ == TwistMode::Right) EndTwist();
}

void MouseTouchSource::Motion(Vec2 position, float dx) {
  mouse_ = position;
  // A drag of 20 pixels to the right takes 10 degrees off angle_. Only mouse_ follows the pointer
  // here; leftPosition_ keeps its value for EndTwist.
  if (twist_ == TwistMode::Right) {
    // Turning: finger 0 holds still, finger 1 goes round it.
    angle_ -= dx * Input::TWIST_DEGREES_PER_PIXEL;
    PlaceTurnFinger();
    return;
  }
  if (leftFinger_ < 0) return;
  // With the finger held at x 100 and the pointer at 160 when a twist ended, leftOffset_ is -60,
  // so a motion to 165 puts the finger at 105.
  leftPosition_ = position + leftOffset_;
  emit_({leftFinger_, FingerAction::Move, leftPosition_});
  if (twist_ == TwistMode::Wheel && !pivotSynthetic_) {
    pivot_ = leftPosition_;
    PlaceTurnFinger();
  }
}

void MouseTouchSource::Wheel(float steps, double now) {
  if (steps == 0) return;
  if (twist_ == TwistMode::None) StartTwist(TwistMode::Wheel);
  angle_ += steps * Input::TWIST_DEGREES_PER_WHEEL_STEP;
  // Each wheel event restarts the idle time that Tick measures.
  lastWheel_ = now;
  PlaceTurnFinger();
}

void MouseTouchSource::Tick(double now) {
  if (twist_ == TwistMode::Wheel && now - lastWheel_ >= Input::TWIST_WHEEL_LIFT_SECONDS) EndTwist();
}

void MouseTouchSource::StartTwist(TwistMode mode) {
  twist_ = mode;
  angle_ = 0;
  if (leftFinger_ >= 0) {
    pivotFinger_ = leftFinger_;
    pivotSynthetic_ = false;
    pivot_ = leftPosition_;
  } else {
    pivotFinger_ = allocate_(0);
    pivotSynthetic_ = true;
    pivot_ = mouse_;
    emit_({pivotFinger_, FingerAction::Down, pivot_});
  }
  turnFinger_ = allocate_(1);
  emit_({turnFinger_, FingerAction::Down, Input::TwistFingerPosition(pivot_, angle_)});
}

void MouseTouchSource::EndTwist() {
  emit_({turnFinger_, FingerAction::Up, Input::TwistFingerPosition(pivot_, angle_)});
  if (pivotSynthetic_) {
    emit_({pivotFinger_, FingerAction::Up, pivot_});
  } else if (twist_ == TwistMode::Right) {
    // The pointer moved while finger 0 held still: keep finger 0 from jumping to the pointer.
    leftOffset_ = leftPosition_ - mouse_;
  }
  twist_ = TwistMode::None;
  pivotFinger_ = -1;
  turnFinger_ = -1;
}

void MouseTouchSource::PlaceTurnFinger() {
  emit_({turnFinger_, FingerAction::Move, Input::TwistFingerPosition(pivot_, angle_)});
}

}  // namespace bq

/*
 * Turns a list of timed script steps into input for a running world. Advance first moves the
 * gestures already in progress, then runs the steps that have come due; a step either acts at once
 * or leaves a Gesture in gestures_ for later frames to move and end. Touches and keys go through
 * Input, while presses, selections and typed text go to UiSystem directly and are reported to the
 * recorder. The gesture list is shared state: Finished, the twist set-up and FingerPosition read
 * it as well.
 */
#include "engine/runner/ScriptPlayer.h"

#include <SDL.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Input.h"
#include "engine/runner/InputRecorder.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiNavigation.h"
#include "engine/ui/UiSystem.h"

namespace bq {

namespace {

TouchPhase ToPhase(ScriptTouchPhase phase) {
  switch (phase) {
    case ScriptTouchPhase::Began: return TouchPhase::Began;
    case ScriptTouchPhase::Moved: return TouchPhase::Moved;
    case ScriptTouchPhase::Stationary: return TouchPhase::Stationary;
    case ScriptTouchPhase::Ended: return TouchPhase::Ended;
    case ScriptTouchPhase::Canceled: return TouchPhase::Canceled;
  }
  // Reached only by a value outside the enumerators, which then counts as a cancelled touch.
  return TouchPhase::Canceled;
}

Vec2 Lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }

}  // namespace

ScriptPlayer::ScriptPlayer(World& world, std::vector<ScriptStep> steps, std::FILE* out)
    : world_(world), steps_(std::move(steps)), out_(out) {}

// With steps left behind a quit step this stays false, because Advance runs no more of them; a
// caller has to look at QuitRequested() too.
bool ScriptPlayer::Finished() const { return next_ >= steps_.size() && gestures_.empty(); }

void ScriptPlayer::Advance() {
  double now = world_.time.unscaledTime;
  // Gestures first: a step at this time may start a new one that moves from the next frame.
  MoveGestures(now);
  // Stops at the first step that is not due, so steps_ has to be in rising order of t: with times
  // 0.5 then 0.2, the second waits for the first. After a long frame several steps run in one
  // call. The small tolerance lets a step run when rounding leaves the clock just short of its
  // time.
  while (next_ < steps_.size() && steps_[next_].t <= now + 1e-9 && !quit_) {
    Run(steps_[next_]);
    ++next_;
  }
}

Vec2 ScriptPlayer::ToScreen(const ScriptPoint& point) const {
  if (!point.isWorld) return point.value;
  // The point is converted once, when its step runs, so the ends of a drag given in world units do
  // not follow a camera that moves later. Without a main camera the coordinates are passed on
  // unconverted.
  Camera* camera = Camera::Main(world_);
  if (!camera) {
    Log::Error("script: a world point needs a main camera");
    return point.value;
  }
  Vec3 screen = camera->WorldToScreenPoint(Vec3{point.value.x, point.value.y, 0});
  return {screen.x, screen.y};
}

Vec2 ScriptPlayer::FingerPosition(int fingerId, Vec2 fallback) const {
  // A live touch in Input wins, since it tells where the finger is now; ended and cancelled ones
  // no longer hold a place.
  if (auto* input = world_.TryGet<Input>()) {
    for (const Touch& touch : input->touches()) {
      if (touch.fingerId == fingerId && touch.phase != TouchPhase::Ended && touch.phase != TouchPhase::Canceled) {
        return touch.position;
      }
    }
  }
  // With no live touch, a finger that is being dragged counts as being at the end point of its
  // drag.
  for (const Gesture& gesture : gestures_) {
    if (gesture.kind == Gesture::Kind::Drag && gesture.fingerId == fingerId) return gesture.to;
  }
  return fallback;
}

void ScriptPlayer::Run(const ScriptStep& step) {
  Input* input = world_.TryGet<Input>();
  // The branch is picked at compile time from the step's type. A new step type without a branch
  // here would still compile and do nothing.
  std::visit(
      [&](const auto& action) {
        using T = std::decay_t<decltype(action)>;
        if constexpr (std::is_same_v<T, PressStep>) {
          auto* ui = world_.TryGet<UiSystem>();
          bool pressed = false;
          if (ui) {
            // Several buttons can share an operation; the first one that accepts the press ends
            // the search, so one step clicks at most one button.
            for (Button* button : ui->FindButtonsBoundTo(action.operation)) {
              if (ui->Press(*button)) {
                pressed = true;
                break;
              }
            }
          }
          if (!pressed)
            Log::InfoF("script: step {}: no active control for '{}' took the press", step.index, action.operation);
          if (pressed) NoteForRecording({{"press", action.operation}});
        } else if constexpr (std::is_same_v<T, TouchStep>) {
          if (input) input->InjectTouch(action.fingerId, ToPhase(action.phase), ToScreen(action.point));
        } else if constexpr (std::is_same_v<T, DragStep>) {
          Gesture drag;
          drag.kind = Gesture::Kind::Drag;
          // Timed from the step, not from the frame that runs it, so a late frame does not stretch
          // the drag: a step at 1.0 lasting 0.5 seconds ends at 1.5 even if it was run at 1.02.
          drag.start = step.t;
          drag.seconds = action.seconds;
          drag.fingerId = action.fingerId;
          drag.from = ToScreen(action.from);
          drag.to = ToScreen(action.to);
          if (input) input->InjectTouch(drag.fingerId, TouchPhase::Began, drag.from);
          gestures_.push_back(drag);
        } else if constexpr (std::is_same_v<T, TwistStep>) {
          Gesture twist;
          twist.kind = Gesture::Kind::Twist;
          twist.start = step.t;
          twist.seconds = action.seconds;
          // A twist turns finger 1 around finger 0, so both ids are taken while it runs.
          twist.fingerId = 1;
          twist.degrees = action.degrees;
          float width = 540;
          float height = 960;
          if (auto* graphics = world_.TryGet<Graphics>()) {
            width = static_cast<float>(graphics->ScreenWidth());
            height = static_cast<float>(graphics->ScreenHeight());
          }
          Vec2 center{width * 0.5f, height * 0.5f};
          bool fingerDown = false;
          if (input) {
            for (const Touch& touch : input->touches()) fingerDown |= touch.fingerId == 0;
          }
          for (const Gesture& gesture : gestures_)
            fingerDown |= gesture.kind == Gesture::Kind::Drag && gesture.fingerId == 0;
          // Finger 0's present place if it has one, else the middle of the screen, which is (270,
          // 480) when there is no Graphics.
          twist.pivot = FingerPosition(0, center);
          if (!fingerDown) {
            // Marks that this twist must also lift finger 0 at its end; a finger put down by
            // another step is left for that step to lift.
            twist.ownsPivotFinger = true;
            if (input) input->InjectTouch(0, TouchPhase::Began, twist.pivot);
          }
          if (input) input->InjectTouch(1, TouchPhase::Began, Input::TwistFingerPosition(twist.pivot, 0));
          gestures_.push_back(twist);
        } else if constexpr (std::is_same_v<T, SelectStep>) {
          auto* ui = world_.TryGet<UiSystem>();
          Dropdown* dropdown = ui ? ui->FindDropdown(action.field) : nullptr;
          if (!dropdown) {
            Log::InfoF("script: step {}: no active dropdown named '{}'", step.index, action.field);
          } else {
            ui->SelectOption(*dropdown, action.value);
            NoteForRecording({{"select", action.field}, {"value", action.value}});
          }
        } else if constexpr (std::is_same_v<T, TypeStep>) {
          auto* ui = world_.TryGet<UiSystem>();
          InputField* field = ui ? ui->FindInputField(action.field) : nullptr;
          if (!field) {
            Log::InfoF("script: step {}: no active input field named '{}'", step.index, action.field);
          } else {
            ui->TypeText(*field, action.text);
            NoteForRecording({{"type", action.field}, {"text", action.text}});
          }
        } else if constexpr (std::is_same_v<T, KeyStep>) {
          // Only the key down is sent here; the gesture stored below makes MoveGestures send the
          // key up.
          SendKey(action.keycode, true);
          Gesture hold;
          hold.kind = Gesture::Kind::Key;
          hold.start = step.t;
          hold.seconds = action.seconds;
          hold.code = action.keycode;
          gestures_.push_back(hold);
        } else if constexpr (std::is_same_v<T, PadStep>) {
          RunPad(step, action);
        } else if constexpr (std::is_same_v<T, FocusStep>) {
          // As the window tells it; a recording of the run hears it there too.
          world_.SetApplicationFocus(action.focused);
        } else if constexpr (std::is_same_v<T, DumpStep>) {
          std::string line = DumpLine(world_, action.label);
          std::fprintf(out_, "%s\n", line.c_str());
          // Flushed per line, so that a program reading the output gets each dump while the run
          // goes on.
          std::fflush(out_);
        } else if constexpr (std::is_same_v<T, QuitStep>) {
          // Only raises the flag: the loop in Advance then stops, and ending the program is up to
          // the caller.
          quit_ = true;
        }
      },
      step.action);
}

void ScriptPlayer::NoteForRecording(nlohmann::json step) {
  if (auto* recorder = world_.TryGet<InputRecorder>()) recorder->Note(std::move(step));
}

void ScriptPlayer::SendKey(int keycode, bool down) {
  Input* input = world_.TryGet<Input>();
  if (!input) return;
  SDL_Event event;
  // Zeroing also leaves the modifiers and the repeat count at 0, so the event reads as a plain
  // first press.
  SDL_zero(event);
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.sym = keycode;
  event.key.keysym.scancode = SDL_GetScancodeFromKey(keycode);
  input->HandleEvent(event);
}

void ScriptPlayer::RunPad(const ScriptStep& step, const PadStep& pad) {
  Input* input = world_.TryGet<Input>();
  switch (pad.action) {
    case PadAction::Attach: {
      // Has to come before Attach, which refuses while SDL's game controller subsystem is not
      // started.
      if (!input || !input->EnableGamepads()) {
        Log::ErrorF("script: step {}: no game pad support", step.index);
        return;
      }
      if (Status attached = pad_.Attach(); !attached)
        Log::ErrorF("script: step {}: {}", step.index, attached.ErrorMessage());
      return;
    }
    // Holds still in gestures_ run on; their release does nothing while no pad is attached.
    case PadAction::Detach: pad_.Detach(); return;
    case PadAction::Button:
    case PadAction::Stick: {
      if (!pad_.IsAttached()) {
        Log::InfoF("script: step {}: no pad is attached", step.index);
        return;
      }
      Gesture hold;
      hold.start = step.t;
      hold.seconds = pad.seconds;
      if (pad.action == PadAction::Button) {
        pad_.SetButton(pad.button, true);
        hold.kind = Gesture::Kind::PadButton;
        hold.code = pad.button;
      } else {
        pad_.SetStick(pad.stick);
        // The position is not kept in the gesture, as letting go of a stick means returning it to
        // the centre.
        hold.kind = Gesture::Kind::PadStick;
      }
      gestures_.push_back(hold);
      return;
    }
  }
}

void ScriptPlayer::MoveGestures(double now) {
  Input* input = world_.TryGet<Input>();
  if (!input) {
    // Gestures that cannot be delivered are dropped; keeping them would hold Finished() at false.
    gestures_.clear();
    return;
  }
  for (Gesture& gesture : gestures_) {
    // A gesture of zero seconds counts as complete at once, which also avoids dividing by zero.
    // One that starts at 2.0 and lasts 0.5 is at 0.5 when the clock shows 2.25.
    double progress = gesture.seconds > 0 ? (now - gesture.start) / gesture.seconds : 1.0;
    bool done = progress >= 1.0 - 1e-9;
    // Clamped so that a late frame puts the finger exactly on its end point: a progress of 1.2
    // becomes 1.
    float t = static_cast<float>(std::clamp(progress, 0.0, 1.0));
    if (gesture.kind == Gesture::Kind::Key || gesture.kind == Gesture::Kind::PadButton ||
        gesture.kind == Gesture::Kind::PadStick) {
      // Held from the frame of its step: let go once its time is up, never in that same frame.
      gesture.ended = done && now > gesture.start + 1e-9;
      if (!gesture.ended) continue;
      if (gesture.kind == Gesture::Kind::Key) SendKey(gesture.code, false);
      if (gesture.kind == Gesture::Kind::PadButton) pad_.SetButton(gesture.code, false);
      if (gesture.kind == Gesture::Kind::PadStick) pad_.SetStick({0, 0});
      continue;
    }
    if (gesture.kind == Gesture::Kind::Drag) {
      Vec2 position = Lerp(gesture.from, gesture.to, t);
      input->InjectTouch(gesture.fingerId, done ? TouchPhase::Ended : TouchPhase::Moved, position);
    } else {
      // Read again each frame when another step holds finger 0, so the twist follows a pivot that
      // moves.
      Vec2 pivot = gesture.ownsPivotFinger ? gesture.pivot : FingerPosition(0, gesture.pivot);
      // The angle grows evenly with time: 90 degrees at t 0.5 puts finger 1 at 45.
      Vec2 position = Input::TwistFingerPosition(pivot, static_cast<float>(gesture.degrees * t));
      input->InjectTouch(1, done ? TouchPhase::Ended : TouchPhase::Moved, position);
      if (done && gesture.ownsPivotFinger) input->InjectTouch(0, TouchPhase::Ended, pivot);
    }
    gesture.ended = done;
  }
  // Removed after the loop, because erasing inside it would invalidate the iterators it runs on.
  std::erase_if(gestures_, [](const Gesture& gesture) { return gesture.ended; });
}

std::string ScriptPlayer::DumpLine(World& world, const std::string& label) {
  nlohmann::json state;
  state["dump"] = label;
  // Rounded to milliseconds, so 1.23456 is written as 1.235.
  state["t"] = std::round(world.time.unscaledTime * 1000.0) / 1000.0;
  state["scene"] = world.ActiveSceneIndex();
  world.DumpComponents(state);
  if (auto* navigation = world.TryGet<UiNavigation>()) {
    // The key is left out when nothing has the focus.
    if (Selectable* focused = navigation->Focused()) state["focus"] = focused->gameObject().name();
  }
  return state.dump();
}

}  // namespace bq

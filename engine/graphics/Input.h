#pragma once
// Input: the touch list of this frame, pointer events for the UI toolkit, text input and key
// presses. Main thread only.
//
// Sources, all turned into the same touch list:
//   - touch screens (SDL finger events): normalised positions become logical screen pixels,
//     SDL's 64-bit finger ids become small ids (the smallest id not in use);
//   - the mouse: the left button is finger 0;
//   - a twist gesture for mouse users: with the left button held, pressing the right button and
//     dragging horizontally (or turning the wheel) puts a synthetic finger 1 down at
//     TWIST_RADIUS_PIXELS from finger 0 and turns it about finger 0; finger 0 stays where it is
//     during the twist. With no left button held, the right-drag (or the wheel) makes both
//     synthetic fingers: finger 0 at the grab point and finger 1 turning about it;
//   - scripted input: InjectTouch, queued and applied at the next BeginFrame.
//
// Keyboard and game pads give controls rather than touches (controls(), see ControlSource.h):
//   arrows     move / navigate          Q, Z   turn counter-clockwise   E, X   turn clockwise
//   space, enter, keypad enter  confirm (drop the held piece, tap, press the focused control)
//   Esc, the Android back key   back
// Pads as SdlGamepads.h maps them, once EnableGamepads has started SDL's pad support. While an
// input field takes text only Esc counts. Game code that uses the move, turn and confirm of a
// frame claims them (ClaimControls), and the menus' navigation leaves that frame alone.
//
// Touch phases: exactly one per touch per frame. A touch that went down is Began in its first
// frame, then Moved in frames where its position changed and Stationary otherwise, Ended (or
// Canceled) in the frame it was lifted, and gone the frame after. A finger has at most one
// transition (down or up) per frame: a later event of the same finger waits for the next frame,
// so a tap that goes down and up between two frames is still seen as Began, then Ended.
// deltaPosition is the position now minus the position at the previous frame (0 when Began).
//
// The SDL event pump belongs to Graphics (windowed only): it runs once per frame, at the first
// BeginFrame of Graphics or Input, whichever of the two systems was added first, and hands the
// input events to Input::HandleEvent. So the order of the two systems does not matter, and a
// frame's touch list always includes the events that arrived before that frame.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/EngineSystem.h"
#include "engine/Math.h"
#include "engine/graphics/ControlSource.h"
#include "engine/graphics/SdlGamepads.h"
#include "engine/platform/Result.h"

union SDL_Event;

namespace bq {

class World;
class TouchTracker;
class MouseTouchSource;

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };
const char* TouchPhaseName(TouchPhase phase);

struct Touch {
  int fingerId = -1;
  TouchPhase phase = TouchPhase::Canceled;
  Vec2 position;       // logical screen pixels, origin bottom-left, y up
  Vec2 deltaPosition;  // position minus the position at the previous frame
};

enum class PointerEventType { Down, Up, Move };

// One pointer event of this frame, derived from the touches: Began gives Down, Moved gives
// Move, Ended and Canceled give Up. pointerId is the finger id.
struct PointerEvent {
  int pointerId = 0;
  PointerEventType type = PointerEventType::Move;
  Vec2 position;
};

enum class TextEventType { Text, Backspace, Return };

// Text input for input fields (only while text input is started): typed text (UTF-8), or
// the backspace and return keys.
struct TextEvent {
  TextEventType type = TextEventType::Text;
  std::string text;
};

class Input : public EngineSystem {
 public:
  // Twist gesture for mouse users.
  static constexpr float TWIST_RADIUS_PIXELS = 100.0f;
  static constexpr float TWIST_DEGREES_PER_PIXEL = 0.5f;        // right-drag to the right turns clockwise
  static constexpr float TWIST_DEGREES_PER_WHEEL_STEP = 10.0f;  // wheel up turns counter-clockwise
  static constexpr float TWIST_WHEEL_LIFT_SECONDS = 0.3f;       // wheel fingers lift after this idle time

  explicit Input(World& world);
  ~Input() override;

  void BeginFrame() override;

  // This frame's touches, in the order they went down.
  int touchCount() const { return static_cast<int>(touches_.size()); }
  const std::vector<Touch>& touches() const { return touches_; }
  // Out of range is a caller's mistake: logged as an error, gives a Canceled touch with id -1.
  Touch GetTouch(int index) const;
  // Out of range gives an error with the message "Index out of bounds.".
  Result<Touch> TryGetTouch(int index) const;

  const std::vector<PointerEvent>& PointerEvents() const { return pointerEvents_; }
  const std::vector<TextEvent>& TextEvents() const { return textEvents_; }
  // SDL key codes (SDL_Keycode) pressed this frame, key repeats excluded.
  const std::vector<int>& KeysPressed() const { return keysPressed_; }
  bool WasKeyPressed(int sdlKeycode) const;
  // SDL key codes that went down (true) or up (false) this frame, in order, key repeats excluded:
  // what a recording needs to hold each key as long as the player did.
  const std::vector<std::pair<int, bool>>& KeyChanges() const { return keyChanges_; }

  // This frame's keyboard and pad controls.
  const Controls& controls() const { return controls_; }
  void ClaimControls() { controlsClaimed_ = true; }
  bool ControlsClaimed() const { return controlsClaimed_; }
  // Whether the player's last press came from the keyboard or a pad (false before any, and
  // after a mouse button or a finger).
  bool UsesControls() const { return usesControls_; }
  // Starts game pad support (SDL's game controller subsystem) and opens the pads present; later
  // pads are opened as they are plugged in. Without a window to pump SDL's events (headless),
  // Input pumps them itself from then on. False when SDL cannot.
  bool EnableGamepads();
  int GamepadCount() const;
  // What the open pads did before this frame (plugged in or out, buttons, the stick), in order:
  // what a recording needs to play the pads again.
  const std::vector<PadChange>& PadChanges() const { return padChanges_; }

  // Input fields call these while they have the focus.
  void StartTextInput();
  void StopTextInput();
  bool IsTextInputActive() const { return textInputActive_; }

  // Whether the player's last press came from a mouse button rather than a finger on the
  // screen (false before any press, and for scripted touches).
  bool UsesMouse() const { return usesMouse_; }

  // Scripted input, applied at the next BeginFrame in the order given; it gives the same touch
  // list as a real finger. Began puts the finger down, Moved and Stationary set its position,
  // Ended and Canceled lift it.
  void InjectTouch(int fingerId, TouchPhase phase, Vec2 screenPosition);
  void InjectText(std::string text);
  void InjectKey(int sdlKeycode);

  // Where the synthetic finger 1 of a twist stands, `degrees` counter-clockwise from the start
  // position (to the right of the pivot, at TWIST_RADIUS_PIXELS).
  static Vec2 TwistFingerPosition(Vec2 pivot, float degrees);

  // One SDL event (the pump calls this; tests may too). Mouse and finger positions are taken
  // as SDL gives them under a logical size: logical pixels, origin top-left, or normalised.
  void HandleEvent(const SDL_Event& event);
  // The logical screen size used to turn SDL positions into screen pixels (Graphics sets it).
  void SetScreenSize(int width, int height);

 private:
  int AllocateFingerId(int preferred) const;
  void HandleMouseEvent(const SDL_Event& event);
  void HandleFingerEvent(const SDL_Event& event);
  void HandleKeyEvent(const SDL_Event& event);
  void MapKeyToControl(const SDL_Event& event);

  World& world_;
  int screenWidth_ = 540;
  int screenHeight_ = 960;
  std::unique_ptr<TouchTracker> tracker_;
  std::unique_ptr<MouseTouchSource> mouse_;
  std::map<std::pair<std::int64_t, std::int64_t>, int> screenFingers_;  // (touch device, finger) -> id

  std::vector<Touch> touches_;
  std::vector<PointerEvent> pointerEvents_;
  std::vector<TextEvent> textEvents_;
  std::vector<TextEvent> pendingTextEvents_;
  std::vector<int> keysPressed_;
  std::vector<int> pendingKeys_;
  std::vector<std::pair<int, bool>> keyChanges_;
  std::vector<std::pair<int, bool>> pendingKeyChanges_;
  std::vector<PadChange> padChanges_;
  bool textInputActive_ = false;
  bool usesMouse_ = false;

  std::unique_ptr<ControlSource> controlSource_;
  std::unique_ptr<SdlGamepads> gamepads_;
  Controls controls_;
  bool controlsClaimed_ = false;
  bool usesControls_ = false;
};

}  // namespace bq

#pragma once
// A player of the real game with only a keyboard or only a game pad (SDL's virtual joystick: its
// presses reach the game as SDL_CONTROLLERBUTTONDOWN / UP events), one button at a time, and the
// check that the direction buttons bring the focus ring to every control a pointer could press.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cctype>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/graphics/ControlSource.h"
#include "engine/graphics/Input.h"
#include "engine/runner/ScriptPlayer.h"
#include "engine/runner/VirtualPad.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiNavigation.h"
#include "engine/ui/UiSystem.h"

namespace bq::test {

using nlohmann::json;

constexpr float FRAME = 1.0f / 60.0f;
// Controls only a pointer presses, and what stands in for them on keys and pads.
inline const std::set<std::string> POINTER_ONLY = {"btnPause"};  // Esc, the pad's B or Start

enum class Device { Keyboard, Pad };

// A player with only a keyboard or only a pad, pressing one button at a time.
class Player {
 public:
  // `frame` runs one frame of 1/60 s (by default the world's own; online, with the network's turn).
  Player(World& world, Device device, std::function<void()> frame = {})
      : world_(world), device_(device), frame_(std::move(frame)) {
    if (!frame_) frame_ = [this] { world_.Frame(FRAME); };
  }

  void Start() {
    if (device_ == Device::Pad) {
      ASSERT_TRUE(world_.Get<Input>().EnableGamepads());
      ASSERT_TRUE(pad_.Attach().Ok());
    }
    Frames(3);
  }

  void Frames(int count) {
    for (int frame = 0; frame < count; ++frame) frame_();
  }
  // Runs frames until `done` holds, at most `seconds` of game time; whether it came to hold.
  bool FramesUntil(const std::function<bool()>& done, double seconds) {
    for (int frame = 0; frame < static_cast<int>(seconds / FRAME); ++frame) {
      if (done()) return true;
      frame_();
    }
    return done();
  }

  void Tap(ControlButton button) {
    Set(button, true);
    Frames(1);
    Set(button, false);
    Frames(2);
  }
  void Hold(ControlButton button, double seconds) {
    Set(button, true);
    Frames(static_cast<int>(seconds / FRAME));
    Set(button, false);
    Frames(2);
  }

  std::string Focus() const {
    Selectable* focused = world_.Get<UiNavigation>().Focused();
    return focused ? focused->gameObject().name() : std::string();
  }
  json State() const { return json::parse(ScriptPlayer::DumpLine(world_, "state")); }
  bool ScreenShown(const std::string& screen) const {
    json state = State();
    return state["screens"].contains(screen) && state["screens"][screen].get<bool>();
  }
  bool ObjectShown(const std::string& name) const {
    GameObject* object = world_.Find(name);
    return object != nullptr && object->activeInHierarchy();
  }

  // The direction buttons bring the ring to every control a pointer could press now, and the
  // pointer needs none of its own; `expected` are some of them by name (that the screen is there).
  void ExpectEveryControlReached(const std::string& where, const std::set<std::string>& expected) {
    SCOPED_TRACE(where);
    std::set<std::string> reachable;
    for (Selectable* control : world_.Get<UiNavigation>().Reachable()) reachable.insert(control->gameObject().name());
    for (const std::string& name : PointerPressable()) {
      if (!reachable.count(name) && !POINTER_ONLY.count(name))
        ADD_FAILURE() << name << " can be pressed by a pointer but not reached by keys or a pad";
    }
    for (const std::string& name : expected) EXPECT_TRUE(reachable.count(name)) << name << " is not on the screen";
    ASSERT_FALSE(Focus().empty()) << "the ring stands on a control";

    std::set<std::string> seen = Learn();
    for (const std::string& name : reachable) EXPECT_TRUE(seen.count(name)) << name << " is never reached";
  }

  // The controls a pointer could press now that keys and pads cannot reach.
  std::set<std::string> PointerOnly() const {
    std::set<std::string> reachable;
    for (Selectable* control : world_.Get<UiNavigation>().Reachable()) reachable.insert(control->gameObject().name());
    std::set<std::string> only;
    for (const std::string& name : PointerPressable()) {
      if (!reachable.count(name)) only.insert(name);
    }
    return only;
  }

  // Walks the ring to the control by the ways learnt on this screen.
  void FocusOn(const std::string& name) {
    if (edges_.empty()) Learn();
    for (int attempt = 0; attempt < 3 && Focus() != name; ++attempt) {
      for (NavDirection step : PathTo(Focus(), name)) Tap(ButtonOf(step));
    }
    ASSERT_EQ(Focus(), name) << "the ring does not come to " << name;
  }
  void Press(const std::string& name) {
    FocusOn(name);
    Tap(ControlButton::Confirm);
  }
  // A new screen: what was learnt of the last one no longer holds.
  void Forget() { edges_.clear(); }

  // Types on the open on-screen keyboard as a pad player does: for each character the ring walks
  // to its key by the shortest way the directions give (the shift key first when the case is the
  // other one) and A presses it.
  void TypeOnScreen(const std::string& typed) {
    for (char character : typed) {
      const OnScreenKeyboard& keyboard = world_.Get<UiSystem>().Keyboard();
      ASSERT_TRUE(keyboard.IsOpen()) << "typing " << typed;
      bool upper = std::isupper(static_cast<unsigned char>(character)) != 0;
      std::string wanted(1, static_cast<char>(std::tolower(static_cast<unsigned char>(character))));
      bool shiftable = std::isalpha(static_cast<unsigned char>(character)) != 0;
      if (shiftable && upper != keyboard.Shifted()) PressOnScreen(KeyIndex(OnScreenKeyboard::KeyKind::Shift, {}));
      auto kind = character == ' ' ? OnScreenKeyboard::KeyKind::Space : OnScreenKeyboard::KeyKind::Character;
      PressOnScreen(KeyIndex(kind, character == ' ' ? std::string() : wanted));
    }
  }
  void PressOnScreen(int key) {
    ASSERT_GE(key, 0) << "no such key";
    UiSystem& ui = world_.Get<UiSystem>();
    // Breadth first over copies of the keyboard: where each direction leads from each key.
    std::map<int, std::vector<NavDirection>> paths = {{ui.Keyboard().FocusedKey(), {}}};
    std::deque<OnScreenKeyboard> queue = {ui.Keyboard()};
    while (!queue.empty() && !paths.count(key)) {
      OnScreenKeyboard at = queue.front();
      queue.pop_front();
      for (NavDirection direction : NAV_DIRECTIONS) {
        OnScreenKeyboard next = at;
        next.Move(direction, ui.ScreenSize());
        if (paths.count(next.FocusedKey())) continue;
        paths[next.FocusedKey()] = paths[at.FocusedKey()];
        paths[next.FocusedKey()].push_back(direction);
        queue.push_back(next);
      }
    }
    ASSERT_TRUE(paths.count(key)) << "the ring cannot come to key " << key;
    for (NavDirection step : paths[key]) Tap(ButtonOf(step));
    ASSERT_EQ(ui.Keyboard().FocusedKey(), key);
    Tap(ControlButton::Confirm);
  }
  int KeyIndex(OnScreenKeyboard::KeyKind kind, const std::string& character) const {
    const auto& keys = world_.Get<UiSystem>().Keyboard().Keys();
    for (std::size_t index = 0; index < keys.size(); ++index) {
      if (keys[index].kind == kind && keys[index].character == character) return static_cast<int>(index);
    }
    return -1;
  }

 private:
  // Learns where each direction leads from each control, walking to the nearest control with a
  // direction not yet tried, until none is left; the controls the ring came to.
  std::set<std::string> Learn() {
    std::set<std::string> seen = {Focus()};
    for (int taps = 0; taps < 400; ++taps) {
      std::optional<std::pair<std::vector<NavDirection>, NavDirection>> next = PathToUntried(Focus());
      if (!next) break;
      for (NavDirection step : next->first) Tap(ButtonOf(step));
      std::string from = Focus();
      Tap(ButtonOf(next->second));
      edges_[from][next->second] = Focus();
      seen.insert(Focus());
    }
    return seen;
  }

  void Set(ControlButton button, bool down) {
    if (device_ == Device::Keyboard) {
      SDL_Keycode key = SDLK_UNKNOWN;
      switch (button) {
        case ControlButton::Up: key = SDLK_UP; break;
        case ControlButton::Down: key = SDLK_DOWN; break;
        case ControlButton::Left: key = SDLK_LEFT; break;
        case ControlButton::Right: key = SDLK_RIGHT; break;
        case ControlButton::TurnLeft: key = SDLK_q; break;
        case ControlButton::TurnRight: key = SDLK_e; break;
        case ControlButton::Confirm: key = SDLK_RETURN; break;
        case ControlButton::Back:
        case ControlButton::Start: key = SDLK_ESCAPE; break;
      }
      SDL_Event event;
      SDL_zero(event);
      event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
      event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
      event.key.keysym.sym = key;
      event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
      world_.Get<Input>().HandleEvent(event);
      return;
    }
    SDL_GameControllerButton pad = SDL_CONTROLLER_BUTTON_INVALID;
    switch (button) {
      case ControlButton::Up: pad = SDL_CONTROLLER_BUTTON_DPAD_UP; break;
      case ControlButton::Down: pad = SDL_CONTROLLER_BUTTON_DPAD_DOWN; break;
      case ControlButton::Left: pad = SDL_CONTROLLER_BUTTON_DPAD_LEFT; break;
      case ControlButton::Right: pad = SDL_CONTROLLER_BUTTON_DPAD_RIGHT; break;
      case ControlButton::TurnLeft: pad = SDL_CONTROLLER_BUTTON_LEFTSHOULDER; break;
      case ControlButton::TurnRight: pad = SDL_CONTROLLER_BUTTON_RIGHTSHOULDER; break;
      case ControlButton::Confirm: pad = SDL_CONTROLLER_BUTTON_A; break;
      case ControlButton::Back: pad = SDL_CONTROLLER_BUTTON_B; break;
      case ControlButton::Start: pad = SDL_CONTROLLER_BUTTON_START; break;
    }
    pad_.SetButton(pad, down);
  }

  // The controls a pointer at their centre would press now.
  std::set<std::string> PointerPressable() const {
    std::set<std::string> names;
    UiSystem& ui = world_.Get<UiSystem>();
    for (Selectable* control : world_.FindObjectsOfType<Selectable>()) {
      if (!control->isActiveAndEnabled() || !control->IsInteractable() || control->rectTransform() == nullptr) continue;
      if (ui.HandlerAt(control->rectTransform()->ScreenRect().Center()) == static_cast<Component*>(control))
        names.insert(control->gameObject().name());
    }
    return names;
  }

  // Breadth first over the learnt ways: the nearest control with an untried direction.
  std::optional<std::pair<std::vector<NavDirection>, NavDirection>> PathToUntried(const std::string& from) const {
    std::map<std::string, std::vector<NavDirection>> paths = {{from, {}}};
    std::deque<std::string> queue = {from};
    while (!queue.empty()) {
      std::string at = queue.front();
      queue.pop_front();
      auto known = edges_.find(at);
      for (NavDirection direction : NAV_DIRECTIONS) {
        if (known == edges_.end() || !known->second.count(direction)) return std::pair{paths[at], direction};
        const std::string& to = known->second.at(direction);
        if (paths.count(to)) continue;
        paths[to] = paths[at];
        paths[to].push_back(direction);
        queue.push_back(to);
      }
    }
    return std::nullopt;
  }

  std::vector<NavDirection> PathTo(const std::string& from, const std::string& to) const {
    std::map<std::string, std::vector<NavDirection>> paths = {{from, {}}};
    std::deque<std::string> queue = {from};
    while (!queue.empty()) {
      std::string at = queue.front();
      queue.pop_front();
      if (at == to) return paths[at];
      auto known = edges_.find(at);
      if (known == edges_.end()) continue;
      for (const auto& [direction, next] : known->second) {
        if (paths.count(next)) continue;
        paths[next] = paths[at];
        paths[next].push_back(direction);
        queue.push_back(next);
      }
    }
    return {};
  }

  World& world_;
  Device device_;
  std::function<void()> frame_;
  VirtualPad pad_;
  std::map<std::string, std::map<NavDirection, std::string>> edges_;
};

}  // namespace bq::test

#pragma once
// UiNavigation: the menus by keyboard and pad. A focus ring stands on one control of the top
// screen or dialog; the direction controls (arrows, d-pad, stick) move it to the nearest control
// that way, confirm (enter, space, A) presses it through the UI system's pointer path, and back
// (Esc, B) backs out. Reads Input::controls() after the frame's updates, and leaves the
// directions and confirm alone in a frame whose controls game code claimed (a held piece);
// back always counts.
//
// The controls it can reach are those a pointer could press now and not marked pointer-only
// (Selectable::navigable): interactable, on an active
// object under an enabled canvas, and the control a pointer at their centre would reach (so a
// dialog's shade hides the screen under it). A control marked focusFirst that becomes reachable
// takes the focus (its screen came up); when the focused control is gone, the focus goes to the
// reachable one marked focusFirst, else to the top-most (then left-most) one. A direction press
// in the frame the focus moved so does not move it further.
//   Slider         left / right change its value by one step
//   Dropdown       confirm opens its list; up / down walk the list, confirm chooses, back closes
//   InputField     confirm starts typing; back ends it. Confirm from a pad also opens the
//                  on-screen keyboard (OnScreenKeyboard.h): while it is open the directions walk
//                  its keys and the ring stands on them, confirm presses the key, B deletes (ends
//                  the edit before any key or when nothing is left), Start ends the edit
// Back, with no list open and no field typing: presses the reachable control marked backsOut,
// else calls the back handler the game set (SetBackHandler), e.g. to ask whether to quit.
//
// The ring is drawn (RingDrawOrder(): at least DRAW_ORDER, and above every canvas and the open
// list, however high a dialog's canvas sorts) while the player's last press came from the
// keyboard or a pad and game code did not claim the controls. Main thread only; add it after the
// UiSystem.
#include <functional>
#include <optional>
#include <vector>

#include "engine/EngineSystem.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/graphics/ControlSource.h"

namespace bq {

class World;
class Painter;
class Selectable;
class Component;

class UiNavigation : public EngineSystem {
 public:
  static constexpr int DRAW_ORDER = 1000;
  static constexpr float RING_THICKNESS = 4;
  static constexpr float RING_MARGIN = 5;

  explicit UiNavigation(World& world);
  ~UiNavigation() override;

  void AfterUpdate() override;
  void OnSceneUnloading() override;

  // The handler of a back press that nothing on screen took; returns whether it acted.
  void SetBackHandler(std::function<bool()> handler) { backHandler_ = std::move(handler); }

  // The controls that can be reached now, in creation order.
  std::vector<Selectable*> Reachable() const;
  Selectable* Focused() const;
  // The item of the open dropdown list the ring stands on (-1: none open).
  int FocusedListItem() const { return listItem_; }
  // Works one frame's controls (AfterUpdate calls it with Input's when they are not claimed).
  void Apply(const Controls& controls, bool claimed);
  // Where the ring is drawn (empty when nothing has the focus).
  std::optional<Rect> RingRect() const;
  // The Graphics order the ring draws at now.
  int RingDrawOrder() const;
  void DrawRing(Painter& painter) const;
  // Keeps the ring off the screen while set, the focus staying where it is: a picture of the game
  // (the share capture) shows the game, not where the keyboard stands.
  void SetRingHidden(bool hidden) { ringHidden_ = hidden; }
  bool RingHidden() const { return ringHidden_; }

 private:
  // Keeps the focus on a reachable control; true when it had to choose a new one.
  bool RefreshFocus(const std::vector<Selectable*>& reachable);
  void Move(NavDirection direction, const std::vector<Selectable*>& reachable);
  void Confirm(bool byPad);
  void Back(const std::vector<Selectable*>& reachable);

  World& world_;
  Ref<Component> focused_;
  std::vector<Ref<Component>> lastReachable_;  // last frame's, to see a screen come up
  int listItem_ = -1;
  bool claimed_ = false;  // the last frame's controls were claimed
  bool ringHidden_ = false;
  std::function<bool()> backHandler_;
  int drawer_ = -1;
  int drawerOrder_ = 0;
};

}  // namespace bq

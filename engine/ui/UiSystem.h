#pragma once
// UiSystem: the retained UI toolkit's engine system. Every frame, after input, it takes the
// pointer events and text events of the Input system and delivers them; it draws every canvas
// through Graphics drawers (order DRAW_ORDER + the canvas's sortingOrder). Without Graphics or
// Input (tests of logic) hit tests, events and drawing into a given Painter still work, with the
// screen size given by SetScreenSize.
//
// Pointer path, for each pointer event (screen pixels, origin bottom-left):
//   1. An open dropdown list takes every pointer first: a pointer down and up on one option
//      chooses it; a pointer down outside the list closes it (and goes nowhere else).
//   2. Hit test: root canvases from the top-most down (sortingOrder, then the later created),
//      within a canvas its elements from the last drawn to the first. An element is hit when it is
//      a Graphic with raycastTarget, enabled, on an object active in the hierarchy, in an enabled
//      canvas, the point is inside its rectangle, and no enabled HitFilter on its object or an
//      ancestor refuses the point.
//   3. The hit element's handler is the first active, enabled PointerHandler component on its
//      object or an ancestor. Down goes to it (and a focused input field loses the focus unless it
//      is that handler); up goes to the handler that got the down; a click follows when the up
//      lands on that same handler.
//   4. No UI element hit: PointerEvents on world objects with a SpriteRenderer, through the main
//      camera (see PointerEvents.h).
//
// Only objects under a root canvas (an active object with an enabled Canvas and no canvas above
// it) are drawn and hit; a Text or UiImage elsewhere is inert.
//
// Script support (the scripted runner): find controls by the operation they are bound to or by
// object name, and work them as a person would, through the same pointer path, so a hidden,
// covered, disabled or non-interactable control does nothing.
//
// Add the UiSystem after the Input system: it reads the events Input gathered in this frame's
// BeginFrame (added before, it sees them one frame late).
//
// Main thread only.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/EngineSystem.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/graphics/Input.h"
#include "engine/ui/OnScreenKeyboard.h"

namespace bq {

class World;
class Painter;
class Component;
class Canvas;
class Graphic;
class Selectable;
class Button;
class Dropdown;
class InputField;
class PointerHandler;
class UiOverlay;

class UiSystem : public EngineSystem {
 public:
  static constexpr int DRAW_ORDER = 100;
  // Pointer id of the presses that scripts synthesise (no finger uses it).
  static constexpr int SCRIPT_POINTER_ID = 1000;
  static constexpr Vec2 DEFAULT_SCREEN_SIZE{540, 960};

  explicit UiSystem(World& world);
  ~UiSystem() override;

  void BeginFrame() override;
  void AfterUpdate() override;
  void OnSceneUnloading() override;

  // The Graphics order of the open dropdown's list, which draws above every root canvas there is
  // now: what is to show over all the toolkit draws (the focus ring) draws after it.
  int TopDrawOrder() const;

  // The logical screen: Graphics' size when there is Graphics, else the size set here.
  Vec2 ScreenSize() const;
  void SetScreenSize(Vec2 size) { screenSize_ = size; }
  // Texture pixels per screen pixel for rendered text (1: the logical screen's own pixels).
  float TextDensity() const { return textDensity_; }
  void SetTextDensity(float density) { textDensity_ = density > 0 ? density : 1; }
  // How much larger every label's text is drawn than its look says (1 normal; see ScaledLook).
  float TextScale() const { return textScale_; }
  void SetTextScale(float scale) { textScale_ = scale > 0 ? scale : 1; }

  // Event entry points (BeginFrame feeds Input's events here; tests may call them directly).
  void HandlePointer(int pointerId, PointerEventType type, Vec2 screenPosition);
  void HandleText(const TextEvent& event);

  // Hit testing (see above). RaycastTopmost gives the top-most element the point hits;
  // HandlerAt the component that would receive a pointer there (UI first, then world objects).
  Graphic* RaycastTopmost(Vec2 screenPoint) const;
  Component* HandlerAt(Vec2 screenPoint) const;

  // Focus and the open dropdown (the controls call these).
  InputField* FocusedField() const;
  void SetFocus(InputField* field, InputField* leaving = nullptr);
  Dropdown* OpenDropdown() const;
  void SetOpenDropdown(Dropdown* dropdown, Dropdown* closing = nullptr);
  // The on-screen keyboard for pad players (open while the field it types into has the focus). A
  // pointer down on its panel presses the key there and reaches nothing under it.
  OnScreenKeyboard& Keyboard() { return keyboard_; }
  const OnScreenKeyboard& Keyboard() const { return keyboard_; }

  // Drawing: all root canvases in order, then the on-screen keyboard and the open dropdown list.
  void Draw(Painter& painter);

  // Script support.
  std::vector<Button*> FindButtonsBoundTo(std::string_view operation) const;
  // A pointer down and up at the control's screen centre; true when the control acted on it.
  bool Press(Selectable& control);
  // Down and up at a screen point; returns the handler that got the click (nullptr: none).
  Component* Click(Vec2 screenPoint);
  Dropdown* FindDropdown(std::string_view objectName) const;
  InputField* FindInputField(std::string_view objectName) const;
  // Opens the dropdown and chooses the option, through the pointer path; true when the value is
  // then `value`.
  bool SelectOption(Dropdown& dropdown, int value);
  // Focuses the field through the pointer path, types the text (replacing what was there) and
  // ends the edit with return; true when the field took the focus.
  bool TypeText(InputField& field, std::string text);

 private:
  struct DrawEntry {
    Graphic* graphic = nullptr;
    UiOverlay* overlay = nullptr;
    Component* overlayComponent = nullptr;
  };
  struct CanvasList {
    Canvas* canvas = nullptr;
    std::vector<DrawEntry> entries;
    std::vector<Selectable*> selectables;
  };
  struct PointerState {
    Ref<Component> pressed;
    Ref<Component> hovered;
    bool onDropdownList = false;
    int dropdownItem = -1;
  };

  std::vector<Canvas*> RootCanvases() const;
  CanvasList Collect(Canvas& canvas) const;
  void CollectObject(GameObject& object, CanvasList& list) const;
  bool PassesFilters(const Graphic& graphic, Vec2 screenPoint) const;
  Component* UiHandlerAt(Vec2 screenPoint) const;
  Component* WorldHandlerAt(Vec2 screenPoint) const;
  void DrawCanvas(Painter& painter, Canvas& canvas);
  void DrawOpenList(Painter& painter);
  void SyncDrawers();
  void UpdateHover(int pointerId, PointerState& state, Component* under, Vec2 position);

  World& world_;
  Vec2 screenSize_ = DEFAULT_SCREEN_SIZE;
  float textDensity_ = 1;
  float textScale_ = 1;
  std::map<int, PointerState> pointers_;
  Ref<Component> focused_;
  Ref<Component> openDropdown_;
  OnScreenKeyboard keyboard_;
  static constexpr int LIST_DRAWER = -1;  // key of the open-list drawer in drawers_
  std::map<int, int> drawers_;            // draw order (or LIST_DRAWER) -> Graphics drawer id
  int listDrawerOrder_ = 0;
  bool textInputStarted_ = false;
};

// The logical screen size as the UI sees it (UiSystem's, else Graphics', else 540 x 960).
Vec2 UiScreenSize(const World& world);

}  // namespace bq

/*
 * Gathers the world's canvases into draw lists and reads those same lists backwards to decide what
 * a pointer hits, so what is drawn on top is what gets pressed. The lists are rebuilt for every
 * hit test and every draw, while pointer states, focus, the open dropdown and the registered
 * Graphics drawers persist between frames. BeginFrame feeds input through HandlePointer and
 * HandleText and then brings the drawers in line with the canvases. The script helpers at the end
 * go through the same two entry points, so they obey the same hit rules.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <tuple>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Painter.h"
#include "engine/graphics/SpriteRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/HitFilter.h"
#include "engine/ui/InputField.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace bq {
namespace {

// Handlers are kept as Component pointers so that a Ref can hold them, and this cross-cast gets
// back to the interface. It gives null for a component that is no handler; the event code calls
// through it unchecked because its pointers come from HandlerFrom, which has already made the
// test.
PointerHandler* AsHandler(Component* component) { return dynamic_cast<PointerHandler*>(component); }

// The first active, enabled pointer handler on the object or above it.
Component* HandlerFrom(GameObject& start) {
  // Walks from the object up to the root and stops at the nearest match. A disabled handler is
  // passed over rather than ending the search, so the press then goes to a handler further up, if
  // there is one.
  for (Transform* at = &start.transform(); at != nullptr; at = at->parent()) {
    for (auto& component : at->gameObject().components()) {
      if (component->IsDestroyed() || !component->isActiveAndEnabled()) continue;
      if (AsHandler(component.get()) != nullptr) return component.get();
    }
  }
  return nullptr;
}

// The absolute value keeps the scale positive for an object mirrored vertically; an object without
// a RectTransform counts as unscaled.
float UnitScaleOf(const GameObject& object) {
  auto* rect = object.GetComponent<RectTransform>();
  return rect ? std::abs(rect->LossyScale().y) : 1.0f;
}

}  // namespace

Vec2 UiScreenSize(const World& world) {
  if (auto* ui = world.TryGet<UiSystem>()) return ui->ScreenSize();
  if (auto* graphics = world.TryGet<Graphics>()) {
    return {static_cast<float>(graphics->ScreenWidth()), static_cast<float>(graphics->ScreenHeight())};
  }
  return UiSystem::DEFAULT_SCREEN_SIZE;
}

UiSystem::UiSystem(World& world) : world_(world) {}

// Drawers are not removed here: Graphics may already be gone when the world takes its systems
// down, and it never calls drawers once the frame loop has stopped.
UiSystem::~UiSystem() = default;

Vec2 UiSystem::ScreenSize() const {
  if (auto* graphics = world_.TryGet<Graphics>()) {
    return {static_cast<float>(graphics->ScreenWidth()), static_cast<float>(graphics->ScreenHeight())};
  }
  return screenSize_;
}

void UiSystem::BeginFrame() {
  if (Input* input = world_.TryGet<Input>()) {
    // Copies: handlers may run game code that touches the input system.
    auto pointerEvents = input->PointerEvents();
    for (const auto& event : pointerEvents) HandlePointer(event.pointerId, event.type, event.position);
    // Text follows the pointers, so a field that takes the focus from a press in this frame also
    // gets the text typed in this frame.
    auto textEvents = input->TextEvents();
    for (const auto& event : textEvents) HandleText(event);
  }
  SyncDrawers();
}

// Again after Update: a canvas shown by a click or by game code this frame is drawn this frame
// (a screenshot taken at the end of the frame must contain it).
void UiSystem::AfterUpdate() { SyncDrawers(); }

// Drops what refers to the scene's controls. When no field is focused, FocusedField gives null and
// SetFocus then clears the reference unconditionally; it also stops text input if that was
// running.
void UiSystem::OnSceneUnloading() {
  pointers_.clear();
  SetFocus(nullptr, FocusedField());
  openDropdown_.Reset();
  keyboard_.Close();
}

// ---------------------------------------------------------------------------------------------
// Canvases and their draw lists

std::vector<Canvas*> UiSystem::RootCanvases() const {
  std::vector<Canvas*> roots;
  for (Canvas* canvas : world_.FindObjectsOfType<Canvas>()) {
    if (canvas->enabled() && canvas->IsRootCanvas()) roots.push_back(canvas);
  }
  // Creation order is the order FindObjectsOfType gives; the stable sort keeps it within an order.
  std::stable_sort(roots.begin(), roots.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  // Lowest first, which is drawing order. Canvases created as A (order 5), B (0) and C (0) come
  // out as B, C, A; hit testing walks this from the back.
  return roots;
}

// Adds the object's graphics before its children's, so children draw over their parent. A disabled
// component is skipped alone, but an inactive object or a disabled Canvas cuts off the whole
// subtree, which is why the Canvas check runs before anything is added. A nested canvas gets no
// list of its own: its elements join the root's list at their place in the hierarchy.
void UiSystem::CollectObject(GameObject& object, CanvasList& list) const {
  if (!object.activeSelf() || object.IsDestroyed()) return;
  for (auto& component : object.components()) {
    if (component->IsDestroyed()) continue;
    if (auto* canvas = dynamic_cast<Canvas*>(component.get()); canvas && !canvas->enabled()) return;
  }
  // Held back until the children are in, so that an object's overlays draw over its whole subtree.
  std::vector<DrawEntry> overlays;
  for (auto& component : object.components()) {
    if (component->IsDestroyed() || !component->enabled()) continue;
    if (auto* graphic = dynamic_cast<Graphic*>(component.get())) list.entries.push_back({graphic, nullptr, nullptr});
    if (auto* selectable = dynamic_cast<Selectable*>(component.get())) list.selectables.push_back(selectable);
    if (auto* overlay = dynamic_cast<UiOverlay*>(component.get()))
      overlays.push_back({nullptr, overlay, component.get()});
  }
  for (Transform* child : object.transform().children()) CollectObject(child->gameObject(), list);
  list.entries.insert(list.entries.end(), overlays.begin(), overlays.end());
}

UiSystem::CanvasList UiSystem::Collect(Canvas& canvas) const {
  CanvasList list;
  list.canvas = &canvas;
  // CollectObject looks only at each object's own active flag on the way down, so inactive
  // ancestors of the canvas have to be ruled out here.
  if (canvas.gameObject().activeInHierarchy()) CollectObject(canvas.gameObject(), list);
  return list;
}

// ---------------------------------------------------------------------------------------------
// Hit testing

bool UiSystem::PassesFilters(const Graphic& graphic, Vec2 screenPoint) const {
  // The climb goes past the canvas to the hierarchy's root, and one refusal is enough. A refused
  // graphic does not end the hit test: RaycastTopmost goes on to whatever lies beneath it.
  for (Transform* at = &graphic.gameObject().transform(); at != nullptr; at = at->parent()) {
    for (auto& component : at->gameObject().components()) {
      if (component->IsDestroyed() || !component->enabled()) continue;
      if (auto* filter = dynamic_cast<HitFilter*>(component.get())) {
        if (!filter->IsRaycastLocationValid(screenPoint)) return false;
      }
    }
  }
  return true;
}

Graphic* UiSystem::RaycastTopmost(Vec2 screenPoint) const {
  auto roots = RootCanvases();
  for (auto canvas = roots.rbegin(); canvas != roots.rend(); ++canvas) {
    CanvasList list = Collect(**canvas);
    for (auto entry = list.entries.rbegin(); entry != list.entries.rend(); ++entry) {
      Graphic* graphic = entry->graphic;
      // Overlay entries carry no graphic, so they never take a hit.
      if (graphic == nullptr || !graphic->raycastTarget) continue;
      if (!graphic->Raycast(screenPoint) || !PassesFilters(*graphic, screenPoint)) continue;
      return graphic;
    }
  }
  return nullptr;
}

Component* UiSystem::UiHandlerAt(Vec2 screenPoint) const {
  Graphic* hit = RaycastTopmost(screenPoint);
  return hit ? HandlerFrom(hit->gameObject()) : nullptr;
}

Component* UiSystem::WorldHandlerAt(Vec2 screenPoint) const {
  Camera* camera = Camera::Main(world_);
  if (camera == nullptr) return nullptr;
  Vec3 point = camera->ScreenToWorldPoint({screenPoint.x, screenPoint.y, 0});
  auto* graphics = world_.TryGet<Graphics>();
  Component* best = nullptr;
  std::tuple<int, int, std::uint64_t> bestKey{};
  for (SpriteRenderer* sprite : world_.FindObjectsOfType<SpriteRenderer>()) {
    // Sprites with a RectTransform are left out of the world test. The test below uses x and y
    // alone and counts a point exactly on the edge as inside.
    if (!sprite->enabled() || sprite->gameObject().GetComponent<RectTransform>() != nullptr) continue;
    Bounds bounds = sprite->bounds();
    if (std::abs(point.x - bounds.center.x) > bounds.extents.x ||
        std::abs(point.y - bounds.center.y) > bounds.extents.y) {
      continue;
    }
    Component* handler = HandlerFrom(sprite->gameObject());
    // A sprite with no handler does not block those behind it, unlike a UI graphic, which hides
    // the world even without one.
    if (handler == nullptr) continue;
    int layer = graphics ? graphics->SortingLayerIndex(sprite->sortingLayerName) : 0;
    std::tuple<int, int, std::uint64_t> key{layer, sprite->sortingOrder, sprite->creationSerial()};
    // Tuples compare left to right: sorting layer, then order, then the later created. A sprite in
    // layer 1 with order 0 beats one in layer 0 with order 9.
    if (best == nullptr || key > bestKey) {
      best = handler;
      bestKey = key;
    }
  }
  return best;
}

Component* UiSystem::HandlerAt(Vec2 screenPoint) const {
  // An element that takes the hit without a handler still hides the world behind it.
  if (Graphic* hit = RaycastTopmost(screenPoint)) return HandlerFrom(hit->gameObject());
  return WorldHandlerAt(screenPoint);
}

// ---------------------------------------------------------------------------------------------
// Events

void UiSystem::UpdateHover(int pointerId, PointerState& state, Component* under, Vec2 position) {
  Component* previous = state.hovered.Get();
  if (previous == under) return;
  PointerEventData event{pointerId, position};
  // Stored before the callbacks run, so a handler that causes another hover update meets the new
  // state and does not get the same exit or enter twice.
  state.hovered = Ref<Component>(under);
  if (previous) AsHandler(previous)->OnPointerExit(event);
  if (under) AsHandler(under)->OnPointerEnter(event);
}

void UiSystem::HandlePointer(int pointerId, PointerEventType type, Vec2 position) {
  PointerState& state = pointers_[pointerId];
  PointerEventData event{pointerId, position};

  if (type == PointerEventType::Down) {
    // The keyboard is asked before the dropdown and the hit test. No pressed control is recorded,
    // so the field being typed into keeps the focus.
    if (keyboard_.IsOpen() && keyboard_.PanelRect(ScreenSize()).Contains(position)) {
      keyboard_.PressKey(keyboard_.KeyAt(position, ScreenSize()));
      return;
    }
    if (Dropdown* open = OpenDropdown()) {
      // Marks the whole gesture as the list's, even for a press outside it that closes it. The
      // moves and the release that follow are then swallowed instead of reaching a control
      // underneath.
      state.onDropdownList = true;
      state.dropdownItem = open->ItemAt(position);
      if (!open->ListScreenRect().Contains(position)) open->Hide();
      return;
    }
    Component* under = HandlerAt(position);
    UpdateHover(pointerId, state, under, position);
    InputField* field = FocusedField();
    // The old field ends its edit before the new handler hears of the press, so that handler
    // already sees the edit finished.
    if (field != nullptr && static_cast<Component*>(field) != under) field->DeactivateInputField();
    state.pressed = Ref<Component>(under);
    if (under) AsHandler(under)->OnPointerDown(event);
    return;
  }

  if (type == PointerEventType::Up) {
    if (state.onDropdownList) {
      state.onDropdownList = false;
      int item = state.dropdownItem;
      state.dropdownItem = -1;
      Dropdown* open = OpenDropdown();
      // The release must be on the option that was pressed: down on option 2 and up on option 3
      // chooses nothing and leaves the list open.
      if (open != nullptr && item >= 0 && open->ItemAt(position) == item) open->ChooseItem(item);
      return;
    }
    Component* pressed = state.pressed.Get();
    state.pressed.Reset();
    Component* under = HandlerAt(position);
    if (pressed) {
      AsHandler(pressed)->OnPointerUp(event);
      // The up handler may have destroyed or moved things: the click needs the same handler
      // under the pointer, still alive.
      if (pressed == under && !pressed->IsDestroyed() && pressed->isActiveAndEnabled())
        AsHandler(pressed)->OnPointerClick(event);
    }
    // A lifted finger hovers nothing.
    UpdateHover(pointerId, state, nullptr, position);
    // Must come after the hover update, which sends the exit using this entry; the state reference
    // is dead from here on.
    pointers_.erase(pointerId);
    return;
  }

  // Move: the hover (a pressed control looks pressed only while the pointer is on it), and the
  // drag of the control the pointer went down on.
  if (state.onDropdownList) return;
  UpdateHover(pointerId, state, HandlerAt(position), position);
  // The drag goes to the control that got the down even when the pointer has left it, which lets a
  // drag continue outside the control's rectangle.
  if (Component* pressed = state.pressed.Get(); pressed && !pressed->IsDestroyed() && pressed->isActiveAndEnabled()) {
    AsHandler(pressed)->OnPointerDrag(event);
  }
}

void UiSystem::HandleText(const TextEvent& event) {
  InputField* field = FocusedField();
  if (field == nullptr) return;
  switch (event.type) {
    case TextEventType::Text: field->TypeText(event.text); break;
    case TextEventType::Backspace: field->Backspace(); break;
    case TextEventType::Return: field->Submit(); break;
  }
}

InputField* UiSystem::FocusedField() const {
  // The reference alone is not enough: the field must also say that it is focused, so one that has
  // ended its edit counts as no focus.
  auto* field = dynamic_cast<InputField*>(focused_.Get());
  return field != nullptr && field->IsFocused() ? field : nullptr;
}

void UiSystem::SetFocus(InputField* field, InputField* leaving) {
  if (field == nullptr) {
    // Only the field that has the focus may drop it.
    if (leaving != nullptr && focused_.Get() != leaving) return;
    focused_.Reset();
  } else {
    InputField* previous = FocusedField();
    // The new field is recorded before the old one is deactivated. If the old one then calls
    // SetFocus(nullptr, itself), the check above sees that it no longer holds the focus and leaves
    // the new field alone.
    focused_ = Ref<Component>(static_cast<Component*>(field));
    if (previous != nullptr && previous != field) previous->DeactivateInputField();
  }
  bool wantText = focused_.Get() != nullptr;
  // Input is told only when the need for text changes, so going straight from one field to another
  // neither stops nor restarts text input.
  if (wantText == textInputStarted_) return;
  textInputStarted_ = wantText;
  if (Input* input = world_.TryGet<Input>()) {
    if (wantText) {
      input->StartTextInput();
    } else {
      input->StopTextInput();
    }
  }
}

Dropdown* UiSystem::OpenDropdown() const {
  auto* dropdown = dynamic_cast<Dropdown*>(openDropdown_.Get());
  return dropdown != nullptr && dropdown->IsExpanded() ? dropdown : nullptr;
}

void UiSystem::SetOpenDropdown(Dropdown* dropdown, Dropdown* closing) {
  if (dropdown == nullptr) {
    // A dropdown closing late cannot clear the record of another that has opened since; a null
    // closing clears it regardless.
    if (closing == nullptr || openDropdown_.Get() == closing) openDropdown_.Reset();
    return;
  }
  Dropdown* previous = OpenDropdown();
  // Recorded before the previous one is hidden, for the same reason as in SetFocus: its closing
  // must not wipe out the new entry.
  openDropdown_ = Ref<Component>(static_cast<Component*>(dropdown));
  if (previous != nullptr && previous != dropdown) previous->Hide();
}

// ---------------------------------------------------------------------------------------------
// Drawing

void UiSystem::DrawCanvas(Painter& painter, Canvas& canvas) {
  CanvasList list = Collect(canvas);
  // All controls settle their look before the first entry is drawn, since a control may come later
  // in the list than a graphic it changes.
  for (Selectable* selectable : list.selectables) selectable->UpdateVisual();
  // Texts are rendered at the output's own pixel density, so they stay sharp at any window size.
  const float density = textDensity_ * painter.PixelScale();
  for (const DrawEntry& entry : list.entries) {
    if (entry.graphic) {
      UiDrawContext context{painter, this, UnitScaleOf(entry.graphic->gameObject()), density};
      entry.graphic->Draw(context);
    } else if (entry.overlay) {
      UiDrawContext context{painter, this, UnitScaleOf(entry.overlayComponent->gameObject()), density};
      entry.overlay->DrawOverlay(context);
    }
  }
}

void UiSystem::DrawOpenList(Painter& painter) {
  keyboard_.Draw(painter, ScreenSize(), textDensity_ * painter.PixelScale(), textScale_);
  Dropdown* open = OpenDropdown();
  if (open == nullptr) return;
  int pressedItem = -1;
  // With several pointers on the list, the one with the highest id that pressed an option decides
  // which is shown pressed.
  for (const auto& [id, state] : pointers_) {
    if (state.onDropdownList && state.dropdownItem >= 0) pressedItem = state.dropdownItem;
  }
  open->DrawList(painter, textDensity_ * painter.PixelScale(), pressedItem);
}

void UiSystem::Draw(Painter& painter) {
  for (Canvas* canvas : RootCanvases()) DrawCanvas(painter, *canvas);
  DrawOpenList(painter);
}

int UiSystem::TopDrawOrder() const {
  // Starting from 0 keeps the list at DRAW_ORDER + 1 or above even when all canvases have negative
  // orders. Canvases at 0 and 50 give 100 + 50 + 1 = 151.
  int highest = 0;
  for (Canvas* canvas : RootCanvases()) highest = std::max(highest, canvas->sortingOrder);
  return DRAW_ORDER + highest + 1;
}

// One Graphics drawer per sorting order in use, so that other drawers (overlays at 200 and up)
// interleave with canvases by order; the open dropdown list draws above every canvas.
void UiSystem::SyncDrawers() {
  auto* graphics = world_.TryGet<Graphics>();
  if (graphics == nullptr) return;
  // Canvases that share an order share a drawer: orders 0, 0 and 20 need drawers at 100 and 120,
  // with the list at 121.
  std::map<int, bool> wanted;
  for (Canvas* canvas : RootCanvases()) wanted[DRAW_ORDER + canvas->sortingOrder] = true;
  for (auto drawer = drawers_.begin(); drawer != drawers_.end();) {
    // The list's drawer is never among the wanted orders, so it is exempted here and handled
    // separately below.
    if (drawer->first != LIST_DRAWER && !wanted.count(drawer->first)) {
      graphics->RemoveDrawer(drawer->second);
      drawer = drawers_.erase(drawer);
    } else {
      ++drawer;
    }
  }
  for (const auto& [order, unused] : wanted) {
    if (drawers_.count(order)) continue;
    int sortingOrder = order - DRAW_ORDER;
    // The drawer keeps the order, not canvas pointers, and looks the canvases up at each draw.
    // Canvases can therefore come, go or be destroyed without leaving it a stale pointer.
    drawers_[order] = graphics->AddDrawer(order, [this, sortingOrder](Painter& painter) {
      for (Canvas* canvas : RootCanvases()) {
        if (canvas->sortingOrder == sortingOrder) DrawCanvas(painter, *canvas);
      }
    });
  }
  int listOrder = TopDrawOrder();
  // Moved only when the top order changes. The recorded order starts at 0 and TopDrawOrder is at
  // least 101, so the first call always registers the drawer.
  if (listDrawerOrder_ != listOrder) {
    if (auto existing = drawers_.find(LIST_DRAWER); existing != drawers_.end())
      graphics->RemoveDrawer(existing->second);
    drawers_[LIST_DRAWER] = graphics->AddDrawer(listOrder, [this](Painter& painter) { DrawOpenList(painter); });
    listDrawerOrder_ = listOrder;
  }
}

// ---------------------------------------------------------------------------------------------
// Script support

std::vector<Button*> UiSystem::FindButtonsBoundTo(std::string_view operation) const {
  std::vector<Button*> found;
  for (Button* button : world_.FindObjectsOfType<Button>()) {
    if (button->IsBoundTo(operation)) found.push_back(button);
  }
  return found;
}

Component* UiSystem::Click(Vec2 screenPoint) {
  // Looked up before the press, because the handlers may change what lies at this point.
  Component* target = HandlerAt(screenPoint);
  HandlePointer(SCRIPT_POINTER_ID, PointerEventType::Down, screenPoint);
  HandlePointer(SCRIPT_POINTER_ID, PointerEventType::Up, screenPoint);
  return target;
}

bool UiSystem::Press(Selectable& control) {
  auto* rect = control.gameObject().GetComponent<RectTransform>();
  if (rect == nullptr) return false;
  // The click goes to whatever is on top at the centre, which may be another control. Comparing
  // the count before and after tells whether this one accepted it.
  int before = control.AcceptedClicks();
  Click(rect->ScreenRect().Center());
  return control.AcceptedClicks() > before;
}

Dropdown* UiSystem::FindDropdown(std::string_view objectName) const {
  for (Dropdown* dropdown : world_.FindObjectsOfType<Dropdown>()) {
    if (dropdown->gameObject().name() == objectName) return dropdown;
  }
  return nullptr;
}

InputField* UiSystem::FindInputField(std::string_view objectName) const {
  for (InputField* field : world_.FindObjectsOfType<InputField>()) {
    if (field->gameObject().name() == objectName) return field;
  }
  return nullptr;
}

bool UiSystem::SelectOption(Dropdown& dropdown, int value) {
  // With three options, values 0 to 2 pass; anything else is refused before the dropdown is
  // touched.
  if (value < 0 || value >= static_cast<int>(dropdown.options().size())) return false;
  if (!Press(dropdown) || !dropdown.IsExpanded()) return false;
  // Read after the press, when the list is open, so the down and up land on the option as it is
  // now laid out.
  auto items = dropdown.ItemScreenRects();
  Vec2 centre = items[static_cast<std::size_t>(value)].Center();
  HandlePointer(SCRIPT_POINTER_ID, PointerEventType::Down, centre);
  HandlePointer(SCRIPT_POINTER_ID, PointerEventType::Up, centre);
  return dropdown.value() == value && !dropdown.IsExpanded();
}

bool UiSystem::TypeText(InputField& field, std::string text) {
  // A fresh edit, so that the press selects the whole text and the typing replaces it.
  if (field.IsFocused()) field.DeactivateInputField();
  Press(field);
  if (!field.IsFocused()) return false;
  // With the old text selected, a single backspace stands in for typing nothing and empties the
  // field.
  if (text.empty()) {
    HandleText({TextEventType::Backspace, {}});
  } else {
    HandleText({TextEventType::Text, std::move(text)});
  }
  HandleText({TextEventType::Return, {}});
  return true;
}

}  // namespace bq

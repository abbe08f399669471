#include "engine/ui/UiNavigation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Input.h"
#include "engine/graphics/Painter.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiSystem.h"

namespace bq {
namespace {

Vec2 CenterOf(const Selectable& control) {
  RectTransform* rect = control.rectTransform();
  return rect ? rect->ScreenRect().Center() : Vec2{};
}

// How far `to` lies from `from` in `direction`: the distance along it plus twice the distance
// across it, so that a control straight ahead wins over a nearer one off to the side. Empty when
// `to` is not that way at all.
std::optional<float> DistanceToward(Vec2 from, Vec2 to, NavDirection direction) {
  Vec2 offset = to - from;
  float along = 0;
  float across = 0;
  switch (direction) {
    case NavDirection::Up:
      along = offset.y;
      across = offset.x;
      break;
    case NavDirection::Down:
      along = -offset.y;
      across = offset.x;
      break;
    case NavDirection::Left:
      along = -offset.x;
      across = offset.y;
      break;
    case NavDirection::Right:
      along = offset.x;
      across = offset.y;
      break;
  }
  if (along < 1) return std::nullopt;
  return along + 2 * std::abs(across);
}

}  // namespace

UiNavigation::UiNavigation(World& world) : world_(world) {}

// The drawer is not removed here: Graphics may be gone already (see UiSystem's destructor).
UiNavigation::~UiNavigation() = default;

void UiNavigation::OnSceneUnloading() {
  focused_.Reset();
  lastReachable_.clear();
  listItem_ = -1;
}

std::vector<Selectable*> UiNavigation::Reachable() const {
  std::vector<Selectable*> reachable;
  UiSystem* ui = world_.TryGet<UiSystem>();
  if (ui == nullptr) return reachable;
  for (Selectable* control : world_.FindObjectsOfType<Selectable>()) {
    if (!control->navigable || !control->IsInteractable() || control->rectTransform() == nullptr) continue;
    if (ui->HandlerAt(CenterOf(*control)) != static_cast<Component*>(control)) continue;
    reachable.push_back(control);
  }
  return reachable;
}

Selectable* UiNavigation::Focused() const { return dynamic_cast<Selectable*>(focused_.Get()); }

bool UiNavigation::RefreshFocus(const std::vector<Selectable*>& reachable) {
  std::vector<Ref<Component>> before = std::move(lastReachable_);
  lastReachable_.clear();
  for (Selectable* control : reachable) lastReachable_.emplace_back(static_cast<Component*>(control));
  // A screen that came up with a control to start on takes the focus, even from a control still
  // reachable under or beside it.
  for (Selectable* control : reachable) {
    if (!control->focusFirst) continue;
    bool wasThere = std::any_of(before.begin(), before.end(), [control](const Ref<Component>& old) {
      return old.Get() == static_cast<Component*>(control);
    });
    if (wasThere || Focused() == control) continue;
    focused_ = Ref<Component>(static_cast<Component*>(control));
    listItem_ = -1;
    return true;
  }
  Selectable* focused = Focused();
  if (focused && std::find(reachable.begin(), reachable.end(), focused) != reachable.end()) return false;
  focused_.Reset();
  listItem_ = -1;
  if (reachable.empty()) return focused != nullptr;
  Selectable* chosen = nullptr;
  for (Selectable* control : reachable) {
    if (control->focusFirst) {
      chosen = control;
      break;
    }
  }
  if (chosen == nullptr) {
    // Top-most, then left-most: where a reader starts.
    chosen = *std::min_element(reachable.begin(), reachable.end(), [](Selectable* a, Selectable* b) {
      Vec2 first = CenterOf(*a);
      Vec2 second = CenterOf(*b);
      if (std::abs(first.y - second.y) > 1) return first.y > second.y;
      return first.x < second.x;
    });
  }
  focused_ = Ref<Component>(static_cast<Component*>(chosen));
  return true;
}

int UiNavigation::RingDrawOrder() const {
  const UiSystem* ui = world_.TryGet<UiSystem>();
  return std::max(DRAW_ORDER, ui ? ui->TopDrawOrder() + 1 : DRAW_ORDER);
}

void UiNavigation::AfterUpdate() {
  // A dialog whose canvas sorts above the ring's order (the ad's video, the rating request) would
  // hide the ring on its own controls: the ring follows the highest canvas.
  Graphics* graphics = world_.TryGet<Graphics>();
  if (graphics && drawer_ >= 0 && drawerOrder_ != RingDrawOrder()) {
    graphics->RemoveDrawer(drawer_);
    drawer_ = -1;
  }
  if (drawer_ < 0) {
    if (graphics) {
      drawerOrder_ = RingDrawOrder();
      drawer_ = graphics->AddDrawer(drawerOrder_, [this](Painter& painter) {
        // A held piece has the controls: a ring would only mislead about what confirm does.
        Input* input = world_.TryGet<Input>();
        if (!ringHidden_ && input && input->UsesControls() && !claimed_) DrawRing(painter);
      });
    }
  }
  Input* input = world_.TryGet<Input>();
  if (input == nullptr) return;
  Apply(input->controls(), input->ControlsClaimed());
}

void UiNavigation::Apply(const Controls& controls, bool claimed) {
  claimed_ = claimed;
  std::vector<Selectable*> reachable = Reachable();
  bool fresh = RefreshFocus(reachable);
  UiSystem* ui = world_.TryGet<UiSystem>();
  if (ui != nullptr && ui->Keyboard().IsOpen()) {
    OnScreenKeyboard& keyboard = ui->Keyboard();
    if (controls.start) {
      keyboard.Done();
    } else if (controls.back) {
      keyboard.BackOrClose();
    } else if (!claimed) {
      for (NavDirection direction : controls.navigate) keyboard.Move(direction, ui->ScreenSize());
      if (controls.confirm) keyboard.PressFocused();
    }
    return;
  }
  if (controls.back) {
    Back(reachable);
    return;
  }
  if (claimed) return;
  if (!fresh) {
    for (NavDirection direction : controls.navigate) Move(direction, reachable);
  }
  if (controls.confirm) Confirm(controls.confirmByPad);
}

void UiNavigation::Move(NavDirection direction, const std::vector<Selectable*>& reachable) {
  Selectable* focused = Focused();
  if (focused == nullptr) return;
  if (auto* dropdown = dynamic_cast<Dropdown*>(focused); dropdown && dropdown->IsExpanded()) {
    int count = static_cast<int>(dropdown->options().size());
    if (direction == NavDirection::Up) listItem_ = std::max(0, listItem_ - 1);
    if (direction == NavDirection::Down) listItem_ = std::min(count - 1, listItem_ + 1);
    return;
  }
  if (auto* slider = dynamic_cast<Slider*>(focused)) {
    if (direction == NavDirection::Left || direction == NavDirection::Right) {
      slider->Step(direction == NavDirection::Right ? 1 : -1);
      return;
    }
  }
  Vec2 from = CenterOf(*focused);
  Selectable* best = nullptr;
  float bestDistance = std::numeric_limits<float>::max();
  for (Selectable* control : reachable) {
    if (control == focused) continue;
    std::optional<float> distance = DistanceToward(from, CenterOf(*control), direction);
    if (distance && *distance < bestDistance) {
      best = control;
      bestDistance = *distance;
    }
  }
  if (best) focused_ = Ref<Component>(static_cast<Component*>(best));
}

void UiNavigation::Confirm(bool byPad) {
  Selectable* focused = Focused();
  UiSystem* ui = world_.TryGet<UiSystem>();
  if (focused == nullptr || ui == nullptr) return;
  if (auto* dropdown = dynamic_cast<Dropdown*>(focused)) {
    if (dropdown->IsExpanded()) {
      dropdown->ChooseItem(listItem_);
      dropdown->Hide();
      listItem_ = -1;
      return;
    }
    ui->Press(*dropdown);
    listItem_ = dropdown->IsExpanded() ? dropdown->value() : -1;
    return;
  }
  // A press at a slider's centre would set it to the middle: its value is the arrows' business.
  if (dynamic_cast<Slider*>(focused)) return;
  ui->Press(*focused);
  // A pad has no keys to type with: the field it starts typing into gets the on-screen keyboard.
  if (auto* field = dynamic_cast<InputField*>(focused); byPad && field && field->IsFocused())
    ui->Keyboard().Open(*field);
}

void UiNavigation::Back(const std::vector<Selectable*>& reachable) {
  UiSystem* ui = world_.TryGet<UiSystem>();
  if (ui == nullptr) return;
  if (Dropdown* open = ui->OpenDropdown()) {
    open->Hide();
    listItem_ = -1;
    return;
  }
  if (InputField* field = ui->FocusedField()) {
    field->DeactivateInputField();
    return;
  }
  for (Selectable* control : reachable) {
    if (control->backsOut && ui->Press(*control)) return;
  }
  if (backHandler_) backHandler_();
}

std::optional<Rect> UiNavigation::RingRect() const {
  if (const UiSystem* ui = world_.TryGet<UiSystem>(); ui && ui->Keyboard().IsOpen()) {
    const OnScreenKeyboard& keyboard = ui->Keyboard();
    auto index = static_cast<std::size_t>(keyboard.FocusedKey());
    if (index < keyboard.Keys().size()) return keyboard.KeyRect(keyboard.Keys()[index], ui->ScreenSize());
  }
  Selectable* focused = Focused();
  if (focused == nullptr || !focused->IsInteractable()) return std::nullopt;
  if (auto* dropdown = dynamic_cast<Dropdown*>(focused); dropdown && dropdown->IsExpanded() && listItem_ >= 0) {
    std::vector<Rect> items = dropdown->ItemScreenRects();
    if (listItem_ < static_cast<int>(items.size())) return items[static_cast<std::size_t>(listItem_)];
  }
  RectTransform* rect = focused->rectTransform();
  if (rect == nullptr) return std::nullopt;
  return rect->ScreenRect();
}

void UiNavigation::DrawRing(Painter& painter) const {
  std::optional<Rect> around = RingRect();
  if (!around) return;
  float margin = RING_MARGIN;
  float thickness = RING_THICKNESS;
  Rect outer{around->x - margin - thickness, around->y - margin - thickness, around->width + 2 * (margin + thickness),
             around->height + 2 * (margin + thickness)};
  // A dark edge under a bright one, so the ring shows on light panels and on the dark shade.
  Color dark = Color::Rgb(38, 38, 58);
  Color bright = Color::Rgb(255, 209, 102);
  auto frame = [&painter](Rect box, float width, Color color) {
    painter.FillRect({box.x, box.y, box.width, width}, color);
    painter.FillRect({box.x, box.y + box.height - width, box.width, width}, color);
    painter.FillRect({box.x, box.y, width, box.height}, color);
    painter.FillRect({box.x + box.width - width, box.y, width, box.height}, color);
  };
  frame({outer.x - 1, outer.y - 1, outer.width + 2, outer.height + 2}, thickness + 2, dark);
  frame(outer, thickness, bright);
}

}  // namespace bq

/*
 * Keeps a list of options with one chosen index, and works out where the opened list and its rows
 * lie on the screen. Changes to the options or the value refresh the caption, and only SetValue
 * goes on to Notify. Layout is the single source of the geometry, so hit tests and drawing agree.
 * Show and Hide keep the expanded flag and UiSystem's open dropdown in step.
 */
#include "engine/ui/Dropdown.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/graphics/Painter.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace bq {

void Dropdown::SetOptions(std::vector<std::string> options) {
  options_ = std::move(options);
  // A shorter list can move the choice without telling listeners: index 4 becomes 2 when three
  // options are set.
  value_ = Clamp(value_);
  RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& options) {
  options_.insert(options_.end(), options.begin(), options.end());
  RefreshShownValue();
}

void Dropdown::ClearOptions() {
  options_.clear();
  value_ = 0;
  RefreshShownValue();
}

int Dropdown::Clamp(int value) const {
  // With no options the value is 0 although no such entry exists, so code that indexes options_
  // checks for empty first.
  if (options_.empty()) return 0;
  return std::clamp(value, 0, static_cast<int>(options_.size()) - 1);
}

void Dropdown::SetValue(int value) {
  value = Clamp(value);
  // Compared after clamping: with three options and index 2 chosen, asking for 9 changes nothing
  // and notifies nobody.
  if (value == value_) return;
  value_ = value;
  RefreshShownValue();
  Notify();
}

void Dropdown::SetValueWithoutNotify(int value) {
  value_ = Clamp(value);
  RefreshShownValue();
}

void Dropdown::Notify() {
  // Copies: a listener may add listeners or rebuild the options.
  auto bindings = bindings_;
  auto listeners = listeners_;
  // Each listener gets the value as it was when the notification began, even if an earlier one
  // changes it.
  int current = value_;
  for (const auto& binding : bindings) binding.Invoke();
  for (const auto& listener : listeners) listener(current);
}

void Dropdown::RefreshShownValue() {
  if (Text* caption = captionText.Get()) {
    caption->SetText(options_.empty() ? std::string() : ShownText(options_[static_cast<std::size_t>(value_)]));
  }
}

void Dropdown::AddValueChangedListener(std::function<void(int)> listener) { listeners_.push_back(std::move(listener)); }

void Dropdown::BindValueChanged(Ref<Component> target, std::string operationName) {
  bindings_.push_back({std::move(target), std::move(operationName)});
}

void Dropdown::RemoveAllListeners() { listeners_.clear(); }

void Dropdown::Show() {
  if (expanded_ || !IsInteractable() || options_.empty()) return;
  expanded_ = true;
  if (UiSystem* system = System()) system->SetOpenDropdown(this);
}

void Dropdown::Hide() {
  if (!expanded_) return;
  // Cleared before UiSystem is told, so a call back into Hide returns at once.
  expanded_ = false;
  if (UiSystem* system = System()) system->SetOpenDropdown(nullptr, this);
}

void Dropdown::ChooseItem(int index) {
  if (index < 0 || index >= static_cast<int>(options_.size())) return;
  // Closed first, so listeners run with the list already shut. Picking the current option just
  // closes it.
  Hide();
  SetValue(index);
}

void Dropdown::OnDisable() {
  Hide();
  Selectable::OnDisable();
}

void Dropdown::UpdateVisual() {
  Selectable::UpdateVisual();
  RefreshShownValue();
}

std::vector<Rect> Dropdown::Layout(Rect* listRect) const {
  std::vector<Rect> items;
  auto* rectTransform = gameObject().GetComponent<RectTransform>();
  if (!expanded_ || rectTransform == nullptr || options_.empty()) {
    if (listRect) *listRect = {};
    return items;
  }
  Rect own = rectTransform->ScreenRect();
  float scale = std::abs(rectTransform->LossyScale().y);
  float count = static_cast<float>(options_.size());
  float height = itemHeight > 0 ? itemHeight * scale : own.height;
  float padding = listPadding * scale;
  Vec2 screen = UiScreenSize(world());
  // Screen y grows upwards, so the lower edge's y is also the room beneath the control.
  float below = own.y;
  float above = screen.y - (own.y + own.height);
  float total = count * height + 2 * padding;
  // Opens downwards if the list fits there, otherwise upwards if it fits there, otherwise on the
  // roomier side. With 300 below and 620 above, a list of 400 opens upwards, and one of 700 does
  // too but has to shrink.
  bool downwards = total <= below || (total > above && below >= above);
  float room = downwards ? below : above;
  if (total > room) {
    // Not enough room either way: the options get smaller so that all of them stay reachable.
    height = std::max(1.0f, (room - 2 * padding) / count);
    // With room 620, padding 10 and 20 options, each row becomes 30 high and the total is 620
    // again. The floor of 1 pixel keeps rows from vanishing, even if the list then exceeds the
    // room.
    total = count * height + 2 * padding;
  }
  // Either way this is the list's upper edge, so option 0 is at the top in both directions.
  float top = downwards ? own.y : own.y + own.height + total;
  Rect list{own.x, top - total, own.width, total};
  for (std::size_t index = 0; index < options_.size(); ++index) {
    float itemTop = top - padding - static_cast<float>(index) * height;
    items.push_back({list.x + padding, itemTop - height, list.width - 2 * padding, height});
  }
  if (listRect) *listRect = list;
  return items;
}

Rect Dropdown::ListScreenRect() const {
  Rect list;
  Layout(&list);
  return list;
}

std::vector<Rect> Dropdown::ItemScreenRects() const { return Layout(nullptr); }

int Dropdown::ItemAt(Vec2 screenPoint) const {
  auto items = Layout(nullptr);
  for (std::size_t index = 0; index < items.size(); ++index) {
    if (items[index].Contains(screenPoint)) return static_cast<int>(index);
  }
  // Also the answer for a closed list and for a point in the padding.
  return -1;
}

void Dropdown::DrawList(Painter& painter, float textDensity, int pressedItem) {
  Rect list;
  auto items = Layout(&list);
  // Layout returns no rows without a RectTransform, so the pointer fetched next is not null.
  if (items.empty()) return;
  auto* rectTransform = gameObject().GetComponent<RectTransform>();
  float scale = std::abs(rectTransform->LossyScale().y);
  float radius = listCornerRadius * scale;
  float outline = listOutlineWidth * scale;
  // A soft drop shadow, the outline, then the panel.
  painter.FillRoundedRect({list.x + 2 * scale, list.y - 4 * scale, list.width, list.height}, radius, {0, 0, 0, 0.22f});
  painter.FillRoundedRect(list, radius, listOutlineColor);
  painter.FillRoundedRect({list.x + outline, list.y + outline, list.width - 2 * outline, list.height - 2 * outline},
                          std::max(0.0f, radius - outline), listColor);
  itemSprites_.resize(items.size());
  // Reduced by the padding so that the row corners run parallel to the panel's.
  float itemRadius = std::max(0.0f, radius - listPadding * scale);
  for (std::size_t index = 0; index < items.size(); ++index) {
    Rect item = items[index];
    if (static_cast<int>(index) == value_) painter.FillRoundedRect(item, itemRadius, itemSelectedColor);
    // Painted after the selected colour, so the press shows on the chosen row too.
    if (static_cast<int>(index) == pressedItem) painter.FillRoundedRect(item, itemRadius, itemPressedColor);
    float inset = 14 * scale;
    Rect textRect{item.x + inset, item.y, item.width - 2 * inset, item.height};
    TextLook look = itemLook;
    // Dividing by scale brings the row height back to canvas units: 30 pixels at scale 1.5 is 20
    // units, which caps the font at 12. Shrunken rows thus get smaller text.
    look.fontSize = std::min(look.fontSize, item.height / scale * 0.6f);
    itemSprites_[index].Draw(painter, ShownText(options_[index]), look, textRect, scale, textDensity, itemTextColor);
  }
}

}  // namespace bq

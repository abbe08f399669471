/*
 * Presses, drags and steps all end in SetValue, which clamps and stores the value before telling
 * the listeners, so they hear only real changes. ValueAt maps a screen x to a value.
 * NormalizedValue maps the value back to a share of the track, which UpdateVisual uses to place
 * fill and handle.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace bq {

int Slider::Clamped(int value) const {
  // The bounds are sorted first because std::clamp is undefined when low exceeds high.
  int low = std::min(minValue, maxValue);
  int high = std::max(minValue, maxValue);
  return std::clamp(value, low, high);
}

void Slider::SetValue(int value) {
  value = Clamped(value);
  if (value == value_) return;
  value_ = value;
  // Looping over a copy lets a listener add or clear listeners without invalidating the iteration.
  auto listeners = listeners_;
  for (const auto& listener : listeners) listener(value);
}

void Slider::SetValueWithoutNotify(int value) { value_ = Clamped(value); }

void Slider::Step(int steps) {
  if (!IsInteractable()) return;
  // From a value between two steps, the first step lands on the step's grid.
  int size = std::max(1, stepSize);
  int offset = value_ - minValue;
  // With minValue 0, size 5 and value 7, one step up gives (1 + 1) * 5 = 10, and one down gives (2
  // - 1) * 5 = 5.
  int grid = steps > 0 ? (offset / size + steps) * size : ((offset + size - 1) / size + steps) * size;
  SetValue(minValue + grid);
}

float Slider::NormalizedValue() const {
  if (maxValue == minValue) return 0;
  return static_cast<float>(value_ - minValue) / static_cast<float>(maxValue - minValue);
}

int Slider::ValueAt(float x) const {
  RectTransform* rect = rectTransform();
  if (rect == nullptr) return value_;
  Rect track = rect->ScreenRect();
  if (track.width <= 0) return value_;
  // For range 0 to 100, a track starting at x 100 and 200 wide gives 25 at x 150; beyond its ends
  // the share stays 0 or 1.
  float share = std::clamp((x - track.x) / track.width, 0.0f, 1.0f);
  return Clamped(minValue + static_cast<int>(std::lround(share * static_cast<float>(maxValue - minValue))));
}

void Slider::AddValueChangedListener(std::function<void(int)> listener) { listeners_.push_back(std::move(listener)); }

void Slider::OnPointerDown(const PointerEventData& event) {
  Selectable::OnPointerDown(event);
  if (IsInteractable()) SetValue(ValueAt(event.position.x));
}

void Slider::OnPointerDrag(const PointerEventData& event) {
  if (IsInteractable()) SetValue(ValueAt(event.position.x));
}

void Slider::UpdateVisual() {
  Selectable::UpdateVisual();
  RectTransform* track = rectTransform();
  if (track == nullptr) return;
  float width = track->rect().width;
  float share = NormalizedValue();
  if (Graphic* bar = fill.Get()) {
    if (RectTransform* rect = bar->rectTransform()) {
      rect->anchorMin = {0, 0};
      rect->anchorMax = {0, 1};
      rect->pivot = {0, 0.5f};
      rect->anchoredPosition = {0, 0};
      rect->sizeDelta = {width * share, 0};
    }
  }
  if (Graphic* knob = handle.Get()) {
    if (RectTransform* rect = knob->rectTransform()) {
      rect->anchorMin = {share, 0.5f};
      rect->anchorMax = {share, 0.5f};
      rect->pivot = {0.5f, 0.5f};
      rect->anchoredPosition = {0, 0};
    }
  }
}

}  // namespace bq

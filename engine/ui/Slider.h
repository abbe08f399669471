#pragma once
// Slider: a whole-number value between minValue and maxValue, set by a pointer pressed on it and
// dragged along it (the value follows the pointer's x over the track), or by Step (the keyboard's
// and pad's left and right through UiNavigation). Value-changed listeners hear every change with
// the new value; SetValueWithoutNotify changes it silently; a value outside the range is clamped.
//
// Looks: the track is the target graphic (on the slider's own object, it takes the pointer);
// `fill` (a child stretched over the track's height) grows from the left edge to the value, and
// `handle` (a child) stands at the value. Both are laid out before each draw.
#include <functional>
#include <vector>

#include "engine/ui/Selectable.h"

namespace bq {

class Slider : public SelectableOf<Slider> {
 public:
  int minValue = 0;
  int maxValue = 100;
  int stepSize = 5;
  Ref<Graphic> fill;
  Ref<Graphic> handle;

  int value() const { return value_; }
  void SetValue(int value);
  void SetValueWithoutNotify(int value);
  // Moves the value by `steps` steps (negative: down), within the range.
  void Step(int steps);
  // The value for a pointer at screen x `x` over the track.
  int ValueAt(float x) const;
  // 0 at minValue, 1 at maxValue.
  float NormalizedValue() const;

  void AddValueChangedListener(std::function<void(int)> listener);
  void RemoveAllListeners() { listeners_.clear(); }

  void OnPointerDown(const PointerEventData& event) override;
  void OnPointerDrag(const PointerEventData& event) override;
  void UpdateVisual() override;
  void RemapReferences(const CloneMap& map) override {
    Selectable::RemapReferences(map);
    fill = map.Map(fill);
    handle = map.Map(handle);
  }

 private:
  int Clamped(int value) const;
  int value_ = 0;
  std::vector<std::function<void(int)>> listeners_;
};

}  // namespace bq

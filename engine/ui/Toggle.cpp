/*
 * Holds a toggle's on-state and, on a real change, updates the checkmark first, then runs the
 * bindings, then the listeners.
 */
#include "engine/ui/Toggle.h"

namespace bq {

void Toggle::SetIsOn(bool on) {
  if (on == isOn_) return;
  isOn_ = on;
  UpdateCheckmark();
  // Copies are looped over, so a handler may add or remove listeners while it runs without
  // invalidating the loop.
  auto bindings = bindings_;
  auto listeners = listeners_;
  for (const auto& binding : bindings) binding.Invoke();
  for (const auto& listener : listeners) listener(on);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  isOn_ = on;
  UpdateCheckmark();
}

void Toggle::AddValueChangedListener(std::function<void(bool)> listener) { listeners_.push_back(std::move(listener)); }

void Toggle::BindValueChanged(Ref<Component> target, std::string operationName) {
  bindings_.push_back({std::move(target), std::move(operationName)});
}

void Toggle::RemoveAllListeners() { listeners_.clear(); }

void Toggle::UpdateCheckmark() {
  if (Graphic* mark = graphic.Get()) mark->SetStateTint({1, 1, 1, isOn_ ? 1.0f : 0.0f});
}

}  // namespace bq

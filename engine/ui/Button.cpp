/*
 * Stores what a click has to run, as named operations on components and as plain callbacks, and
 * runs both from InvokeClick.
 */
#include "engine/ui/Button.h"

namespace bq {

void Button::BindClick(Ref<Component> target, std::string operationName) {
  bindings_.push_back({std::move(target), std::move(operationName)});
}

void Button::AddClickListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }

// Bindings stay, so IsBoundTo still answers for this button.
void Button::RemoveAllListeners() { listeners_.clear(); }

const std::string& Button::BoundOperation() const {
  // Static, because the returned reference has to outlive the call.
  static const std::string none;
  return bindings_.empty() ? none : bindings_.front().operation;
}

bool Button::IsBoundTo(std::string_view operationName) const {
  for (const auto& binding : bindings_) {
    if (binding.operation == operationName) return true;
  }
  return false;
}

void Button::InvokeClick() {
  // Copies: an operation may rebind or destroy this very button.
  auto bindings = bindings_;
  auto listeners = listeners_;
  for (const auto& binding : bindings) binding.Invoke();
  for (const auto& listener : listeners) listener();
}

}  // namespace bq

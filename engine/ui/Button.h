#pragma once
// Button: runs its click bindings and listeners when clicked (pointer down and up on it) while
// interactable, enabled and active. A click binding names an operation of another component
// (Component::RegisterOperation); the scene layout makes them, and the scripted runner finds
// buttons by the operation they are bound to (UiSystem::FindButtonsBoundTo).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/OperationBinding.h"
#include "engine/ui/Selectable.h"

namespace bq {

class Button : public SelectableOf<Button> {
 public:
  // Bindings run in the order made, before the listeners.
  void BindClick(Ref<Component> target, std::string operationName);
  void AddClickListener(std::function<void()> listener);
  void RemoveAllListeners();

  // The first bound operation's name ("" when none).
  const std::string& BoundOperation() const;
  bool IsBoundTo(std::string_view operationName) const;
  const std::vector<OperationBinding>& ClickBindings() const { return bindings_; }

  // Runs the click as if the button had been clicked, ignoring the pointer path (the game's own
  // code may call it; scripts press buttons through UiSystem::Press instead).
  void InvokeClick();

  void RemapReferences(const CloneMap& map) override {
    Selectable::RemapReferences(map);
    RemapBindings(bindings_, map);
  }

 protected:
  void OnClicked() override { InvokeClick(); }

 private:
  std::vector<OperationBinding> bindings_;
  std::vector<std::function<void()>> listeners_;
};

}  // namespace bq

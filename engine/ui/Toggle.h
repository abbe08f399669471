#pragma once
// Toggle: an on/off control. A click while interactable flips it. Value-changed listeners and
// bindings hear every change of the on-state made by a click or by SetIsOn, with the new value;
// SetIsOnWithoutNotify changes it silently; setting the value it already has is no change.
// `graphic` (the checkmark) is shown only while on.
#include <functional>
#include <string>
#include <vector>

#include "engine/ui/OperationBinding.h"
#include "engine/ui/Selectable.h"

namespace bq {

class Toggle : public SelectableOf<Toggle> {
 public:
  Ref<Graphic> graphic;

  bool isOn() const { return isOn_; }
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);

  void AddValueChangedListener(std::function<void(bool)> listener);
  void BindValueChanged(Ref<Component> target, std::string operationName);
  void RemoveAllListeners();
  const std::vector<OperationBinding>& ValueChangedBindings() const { return bindings_; }

  // Shows the checkmark for the current state (also done before each draw).
  void UpdateCheckmark();
  void RemapReferences(const CloneMap& map) override {
    Selectable::RemapReferences(map);
    graphic = map.Map(graphic);
    RemapBindings(bindings_, map);
  }
  void UpdateVisual() override {
    Selectable::UpdateVisual();
    UpdateCheckmark();
  }

 protected:
  void OnClicked() override { SetIsOn(!isOn_); }

 private:
  bool isOn_ = true;
  std::vector<std::function<void(bool)>> listeners_;
  std::vector<OperationBinding> bindings_;
};

}  // namespace bq

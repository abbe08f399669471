#pragma once
// A control's connection to an operation of another component, by name (Component's operations
// by name). The scene layout makes these; the scripted runner finds controls by the names.
#include <string>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/Log.h"
#include "engine/Ref.h"

namespace bq {

struct OperationBinding {
  Ref<Component> target;
  std::string operation;

  // Runs the operation; a destroyed target is the scene's mistake: logged, nothing runs.
  bool Invoke() const {
    Component* component = target.Get();
    if (component == nullptr) {
      Log::Error("ui: control bound to '" + operation + "' has lost its target");
      return false;
    }
    return component->InvokeOperation(operation);
  }
};

// A clone's bindings to components inside the cloned tree go to the clones.
inline void RemapBindings(std::vector<OperationBinding>& bindings, const CloneMap& map) {
  for (auto& binding : bindings) binding.target = map.Map(binding.target);
}

}  // namespace bq

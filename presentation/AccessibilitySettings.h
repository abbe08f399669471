#pragma once
// The settings screen's switches for reduce motion and large text (core/Accessibility.h): each
// switch shows the stored choice, and a change is stored and takes effect at once. It sits on an
// object that is active from the scene's start, so the stored text size applies from the first
// frame, before the settings screen is ever opened. The state dump shows both as "reduceMotion"
// and "largeText".
#include "engine/Component.h"
#include "engine/Ref.h"

namespace bq {

class Toggle;

class AccessibilitySettings : public ComponentOf<AccessibilitySettings> {
 public:
  Ref<Toggle> reduceMotion;
  Ref<Toggle> largeText;

  void SetReduceMotion(bool on);
  void SetLargeText(bool on);
  // Hands the stored text size to the UI toolkit.
  static void ApplyTextSize(World& world);

  void Start() override;
  void Dump(nlohmann::json& out) const override;
  void RemapReferences(const CloneMap& map) override {
    reduceMotion = map.Map(reduceMotion);
    largeText = map.Map(largeText);
  }
};

}  // namespace bq

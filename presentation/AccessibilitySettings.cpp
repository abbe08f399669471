/*
 * Connects two switches to stored settings and passes the text size on to the UI. Start applies
 * the stored size, then fills and connects whichever switches are set; a change runs a setter,
 * which saves it through Store.
 */
#include "presentation/AccessibilitySettings.h"

#include <nlohmann/json.hpp>

#include "core/Accessibility.h"
#include "engine/World.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiSystem.h"

namespace bq {
namespace {

void Store(World& world, const char* key, bool on) {
  if (auto* settings = world.TryGet<Settings>()) {
    settings->SetInt(key, on ? 1 : 0);
    settings->Save();
  }
}

}  // namespace

void AccessibilitySettings::Start() {
  ApplyTextSize(world());
  // Set first, connect after: showing the stored choice must not store it again.
  if (Toggle* toggle = reduceMotion.Get()) {
    toggle->SetIsOnWithoutNotify(ReducesMotion(world()));
    toggle->AddValueChangedListener([this](bool on) { SetReduceMotion(on); });
  }
  if (Toggle* toggle = largeText.Get()) {
    toggle->SetIsOnWithoutNotify(UsesLargeText(world()));
    toggle->AddValueChangedListener([this](bool on) { SetLargeText(on); });
  }
}

// Nothing is pushed out here: code that moves things asks ReducesMotion itself, as RewardText does
// when its float begins.
void AccessibilitySettings::SetReduceMotion(bool on) { Store(world(), REDUCE_MOTION_KEY, on); }

void AccessibilitySettings::SetLargeText(bool on) {
  // Stored first, because ApplyTextSize takes no value and asks UsesLargeText for the current one.
  Store(world(), LARGE_TEXT_KEY, on);
  ApplyTextSize(world());
}

void AccessibilitySettings::ApplyTextSize(World& world) {
  if (auto* ui = world.TryGet<UiSystem>()) ui->SetTextScale(UsesLargeText(world) ? LARGE_TEXT_SCALE : 1.0f);
}

void AccessibilitySettings::Dump(nlohmann::json& out) const {
  out["reduceMotion"] = ReducesMotion(world());
  out["largeText"] = UsesLargeText(world());
}

}  // namespace bq

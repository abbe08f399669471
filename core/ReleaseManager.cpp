/*
 * Holds one set of switches per world and overrides them from text. Of finds the world's set or
 * adds a default one; Apply parses the text and changes a switch only when the whole value is
 * valid.
 */
#include "core/ReleaseManager.h"

#include <charconv>
#include <memory>

#include "engine/World.h"

namespace bq {
namespace {

bool ParseBool(std::string_view value, bool& out) {
  // The comma stores the value and then returns true; any other text, such as "TRUE", leaves the
  // output untouched.
  if (value == "true" || value == "1") return out = true, true;
  if (value == "false" || value == "0") return out = false, true;
  return false;
}

}  // namespace

ReleaseManager& ReleaseManager::Of(World& world) {
  if (ReleaseManager* release = world.TryGet<ReleaseManager>()) return *release;
  return world.AddSystem(std::make_unique<ReleaseManager>());
}

bool ReleaseManager::IsSwitchName(std::string_view name) {
  // These names must match those handled in Apply, which compares them separately.
  return name == "withAds" || name == "testAds" || name == "useFbAnalytics" || name == "joiningRoomTimeout";
}

bool ReleaseManager::Apply(std::string_view name, std::string_view value) {
  if (name == "withAds") return ParseBool(value, withAds);
  if (name == "testAds") return ParseBool(value, testAds);
  if (name == "useFbAnalytics") return ParseBool(value, useFbAnalytics);
  if (name == "joiningRoomTimeout") {
    std::int32_t seconds = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    // Parsing stops at the first character that is no digit, so the end check refuses "30s"; "-1",
    // an empty text and an overflowing number are refused too.
    if (error != std::errc{} || end != value.data() + value.size() || seconds < 0) return false;
    joiningRoomTimeout = seconds;
    return true;
  }
  return false;
}

}  // namespace bq

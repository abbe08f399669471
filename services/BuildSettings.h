#pragma once
// BuildSettings: the settings of the build for one run, as text by key. The program fills it from
// its --set KEY=VALUE flags (ReleaseManager::Apply takes the four release switches; everything
// else lives here, e.g. "ads.initDelay", "ads.failShow", "ads.rewardedUnitId"). Layers read it when
// they start up. Keys are case-sensitive; a later Set replaces an earlier one.
//
// Typed getters: a missing key gives the default; a value that does not parse as the type is the
// caller's mistake (an [error] line naming the key) and also gives the default.
// Booleans: "true"/"1"/"yes"/"on" and "false"/"0"/"no"/"off". Numbers: the whole text must parse.
//
// Thread-safe: the ads layer's thread may read settings while the main thread runs.
#include <string>
#include <string_view>

namespace bq {

class BuildSettings {
 public:
  BuildSettings() = delete;

  static void Set(std::string_view key, std::string_view value);
  static bool Has(std::string_view key);
  static std::string Get(std::string_view key, std::string_view defaultValue = {});
  static bool GetBool(std::string_view key, bool defaultValue);
  static int GetInt(std::string_view key, int defaultValue);
  static double GetDouble(std::string_view key, double defaultValue);

  static void Remove(std::string_view key);
  // Forgets every setting (tests start from a clean slate).
  static void Clear();
};

}  // namespace bq

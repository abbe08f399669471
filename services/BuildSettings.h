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
// One store per world (a world system): the program fills its run's before the first scene, a
// test fills its own world's, and a world nobody filled has none set.
//
// Thread-safe once found: the ads layer's thread may read settings while the main thread runs.
// Finding it (Of) is for the main thread, since the first look adds it to the world.
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "engine/EngineSystem.h"

namespace bq {

class World;

class BuildSettings : public EngineSystem {
 public:
  // The world's settings, created empty at the first look (main thread).
  static BuildSettings& Of(World& world);

  void Set(std::string_view key, std::string_view value);
  bool Has(std::string_view key) const;
  std::string Get(std::string_view key, std::string_view defaultValue = {}) const;
  bool GetBool(std::string_view key, bool defaultValue) const;
  int GetInt(std::string_view key, int defaultValue) const;
  double GetDouble(std::string_view key, double defaultValue) const;

  void Remove(std::string_view key);

 private:
  std::optional<std::string> Find(std::string_view key) const;

  mutable std::mutex mutex_;
  std::map<std::string, std::string, std::less<>> store_;
};

}  // namespace bq

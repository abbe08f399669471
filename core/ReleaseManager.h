#pragma once
// The build switches, read at run time. The program may override them for one run with
// --set withAds=false and the like (ReleaseManager::Apply), before its first scene.
//
// One ReleaseManager per world (a world system): the program sets the switches of its run, a
// test sets those of its own world, and a world nobody set up gets the defaults below.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/EngineSystem.h"

namespace bq {

class World;

class ReleaseManager : public EngineSystem {
 public:
  // The world's switches, created with the defaults at the first look (main thread).
  static ReleaseManager& Of(World& world);

  bool withAds = true;                   // banner and rewarded ads are shown
  bool testAds = false;                  // the ad network's public test units are used
  bool useFbAnalytics = true;            // analytics events are collected and sent
  std::int32_t joiningRoomTimeout = 30;  // seconds allowed for joining an online room

  // Whether `name` is one of the switches above.
  static bool IsSwitchName(std::string_view name);
  // Sets a switch by name from text ("true"/"false"/"1"/"0", or a number); false for an unknown
  // name or a bad value.
  bool Apply(std::string_view name, std::string_view value);
};

}  // namespace bq

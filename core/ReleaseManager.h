#pragma once
// The build switches, read at run time. The program may override them for one run with
// --set withAds=false and the like (ReleaseManager::Apply).
#include <cstdint>
#include <string>
#include <string_view>

namespace bq {

class ReleaseManager {
 public:
  static inline bool withAds = true;              // banner and rewarded ads are shown
  static inline bool testAds = false;             // the ad network's public test units are used
  static inline bool useFbAnalytics = true;       // analytics events are collected and sent
  static inline std::int32_t joiningRoomTimeout = 30;  // seconds allowed for joining an online room

  // Sets a switch by name from text ("true"/"false"/"1"/"0", or a number); false for an unknown
  // name or a bad value.
  static bool Apply(std::string_view name, std::string_view value);
};

}  // namespace bq

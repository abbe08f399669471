/*
 * Maps levels to names and back, the reverse by comparing against the forward names.
 */
#include "opponent/ComputerLevel.h"

namespace bq {

const char* ToString(ComputerLevel level) {
  switch (level) {
    case ComputerLevel::Easy: return "easy";
    case ComputerLevel::Normal: return "normal";
    case ComputerLevel::Hard: return "hard";
  }
  return "normal";
}

std::optional<ComputerLevel> ComputerLevelFromString(std::string_view name) {
  for (ComputerLevel level : ALL_COMPUTER_LEVELS) {
    // The match is exact: "Easy" or an empty name yields nothing.
    if (name == ToString(level)) return level;
  }
  return std::nullopt;
}

}  // namespace bq

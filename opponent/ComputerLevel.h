#pragma once
// How well the computer plays in one-player mode:
//   Easy    picks among the first few free spots at random (the game's seeded random, so a seeded
//           run repeats) and turns its piece little;
//   Normal  the first free spot of the search, in its order of preference;
//   Hard    scores the free spots of the lowest rows by the pile they leave: its top height, and
//           how flat and wide the surface is that the next pieces land on.
// Stored in the settings as its name ("easy", "normal", "hard"); normal when absent or unknown.
#include <optional>
#include <string_view>

namespace bq {

enum class ComputerLevel { Easy, Normal, Hard };

inline constexpr const char* COMPUTER_LEVEL_KEY = "ComputerLevel";
inline constexpr ComputerLevel ALL_COMPUTER_LEVELS[] = {ComputerLevel::Easy, ComputerLevel::Normal,
                                                        ComputerLevel::Hard};

const char* ToString(ComputerLevel level);
std::optional<ComputerLevel> ComputerLevelFromString(std::string_view name);

}  // namespace bq

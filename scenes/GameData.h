#pragma once
// The game's data folder as the scenes need it, checked once before anything is built from it:
// every table the scenes read must be there and be JSON, and every art, sound or font file a
// table names must exist. A player who moved or damaged an installation gets one line naming
// the file rather than a game that breaks half-way through a scene.
#include <filesystem>

#include "engine/platform/Result.h"

namespace bq {

// Success, or an error whose message names the first missing or broken file.
Status CheckGameData(const std::filesystem::path& folder);

}  // namespace bq

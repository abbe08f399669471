#pragma once
// The game program: options from the command line, the engine systems, the scenes, the frame
// loop. main() only parses flags.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Log.h"

namespace bq {

struct ProgramOptions {
  bool headless = false;
  bool realtime = false;
  double frameStep = 1.0 / 60.0;
  std::uint64_t seed = 0;  // 0: seeded from the clock
  std::string scriptPath;
  std::string replayPath;     // a kept match to play again
  std::string shareFallPath;  // with replayPath: the last seconds of its match as an animated WebP
  double runSeconds = 0;      // 0: no limit
  std::string settingsDir;
  std::string dataDir;
  std::string cacheDir;
  std::string logFile;  // empty: the player's log in the state folder
  Log::Level logLevel = Log::Level::Info;
  std::string roomService;
  std::vector<std::string> settings;
  int startScene = 0;
  bool fullscreen = false;
};

// Runs the game; returns the process exit status: 2 for bad options or a bad script, 1 for
// missing or broken game data (a line on standard error names the file).
int RunGame(const ProgramOptions& options);

}  // namespace bq

#pragma once
// The folders of one run of the game. The program fills a Paths value from the environment and
// its flags (--settings-dir, --data-dir, --cache-dir) and hands it to the systems that need it;
// nothing in the engine reads the environment for folders behind the program's back.
//
//   gameDataDir   the game's own art, sounds and tables (read only): $BINQUAKE_DATA_DIR when
//                 set, else share/binquake beside the program's bin/ folder, so an installed
//                 tree can be moved anywhere (the build tree links share/binquake to the
//                 source data beside its programs' folders)
//   settingsDir   the settings store: $XDG_CONFIG_HOME/binquake, else ~/.config/binquake
//   userDataDir   files the game writes for the player (analytics): $XDG_DATA_HOME/binquake,
//                 else ~/.local/share/binquake
//   cacheDir      the temporary cache folder (the shared picture): $XDG_CACHE_HOME/binquake,
//                 else ~/.cache/binquake
//   stateDir      the player's log (binquake.log and its rotated copies): $XDG_STATE_HOME/binquake,
//                 else ~/.local/state/binquake
//
// Folders are created on demand by the code that writes into them (EnsureFolder), never at
// start-up, so a run that writes nothing leaves nothing behind.
#include <filesystem>
#include <functional>
#include <string>

#include "engine/EngineSystem.h"
#include "engine/platform/Result.h"

namespace bq {

// Reads one environment variable; nullptr when unset. Tests pass a fake one.
using EnvironmentLookup = std::function<const char*(const char* name)>;
// The process environment (std::getenv).
EnvironmentLookup ProcessEnvironment();

// The running program's own file (/proc/self/exe); empty when it cannot be read.
std::filesystem::path RunningProgram();

// The game's data of a program installed as <prefix>/bin/<name>: <prefix>/share/binquake.
std::filesystem::path DataFolderBeside(const std::filesystem::path& program);

struct Paths {
  std::filesystem::path gameDataDir;
  std::filesystem::path settingsDir;
  std::filesystem::path userDataDir;
  std::filesystem::path cacheDir;
  std::filesystem::path stateDir;

  // The defaults of the XDG base directory rules. An XDG variable that is empty or not an
  // absolute path is ignored, as the rules say.
  static Paths FromEnvironment(const EnvironmentLookup& lookup = ProcessEnvironment(),
                               const std::filesystem::path& program = RunningProgram());

  // The temporary cache folder, created when missing (an [error] line when it cannot be).
  std::filesystem::path TemporaryCachePath() const;
};

// The game's own data folder of this process: $BINQUAKE_DATA_DIR when set, else the one beside
// the running program.
std::filesystem::path GameDataFolder();

// Creates `folder` and its parents when missing.
Status EnsureFolder(const std::filesystem::path& folder);

// Makes the run's folders reachable from game code: world.Get<PathSystem>().paths.
class PathSystem : public EngineSystem {
 public:
  explicit PathSystem(Paths runPaths) : paths(std::move(runPaths)) {}
  std::filesystem::path TemporaryCachePath() const { return paths.TemporaryCachePath(); }

  Paths paths;
};

}  // namespace bq

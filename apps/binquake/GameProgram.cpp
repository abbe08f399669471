#include "apps/binquake/GameProgram.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "core/ReleaseManager.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/WindowPlacement.h"
#include "engine/platform/Settings.h"
#include "engine/runner/EngineSetup.h"
#include "engine/runner/FrameLoop.h"
#include "engine/runner/PageState.h"
#include "engine/runner/ScriptPlayer.h"
#include "presentation/UiManager.h"
#include "scenes/GameData.h"
#include "scenes/Scenes.h"
#include "services/BuildSettings.h"
#include "services/FBAManager.h"

namespace bq {
namespace {

// --set KEY=VALUE: the release switches by name, the credits pages as credits.<name>, and
// everything else for the layers that read build settings.
bool ApplySetting(const std::string& assignment) {
  auto equals = assignment.find('=');
  if (equals == std::string::npos || equals == 0) {
    std::fprintf(stderr, "binquake: --set wants KEY=VALUE, got '%s'\n", assignment.c_str());
    return false;
  }
  std::string key = assignment.substr(0, equals);
  std::string value = assignment.substr(equals + 1);
  if (key == "withAds" || key == "testAds" || key == "useFbAnalytics" || key == "joiningRoomTimeout") {
    if (!ReleaseManager::Apply(key, value)) {
      std::fprintf(stderr, "binquake: bad value '%s' for %s\n", value.c_str(), key.c_str());
      return false;
    }
  }
  if (key.rfind("credits.", 0) == 0 && !CreditsPages::IsPageName(key.substr(8))) {
    std::fprintf(stderr, "binquake: no credits page named '%s'\n", key.substr(8).c_str());
    return false;
  }
  BuildSettings::Set(key, value);
  return true;
}

Paths RunPaths(const ProgramOptions& options) {
  Paths paths = Paths::FromEnvironment();
  if (!options.settingsDir.empty()) paths.settingsDir = options.settingsDir;
  if (!options.dataDir.empty()) paths.userDataDir = options.dataDir;
  if (!options.cacheDir.empty()) paths.cacheDir = options.cacheDir;
  return paths;
}

// One run of the game: the world and everything its frames use. The frames own it, since in a
// browser they go on after RunGame has returned (engine/runner/FrameLoop.h).
class GameRun {
 public:
  GameRun(std::uint64_t seed, const ProgramOptions& options) : world(seed), options_(options) {}

  World world;
  std::optional<ScriptPlayer> player;  // after the world: it goes first

  void Start() {
    graphics_ = &world.Get<Graphics>();
    clock_ = std::chrono::steady_clock::now();
    paceStart_ = clock_;
  }

  // One frame; false once the run is over (the script's quit, the window closed, --run-seconds).
  bool Frame() {
    if (player) {
      player->Advance();
      if (player->QuitRequested()) return false;
    }
    if (graphics_->QuitRequested()) return false;
    if (options_.runSeconds > 0 && world.time.unscaledTime >= options_.runSeconds) return false;

    float frameSeconds = static_cast<float>(options_.frameStep);
    if (!options_.headless) {
      auto now = std::chrono::steady_clock::now();
      frameSeconds = std::chrono::duration<float>(now - clock_).count();
      clock_ = now;
      // A frame after a stall (window dragged, debugger) counts at most a tenth of a second.
      frameSeconds = std::clamp(frameSeconds, 0.0f, 0.1f);
    }
    world.Frame(frameSeconds);
    if (options_.headless && options_.realtime) {
      simulated_ += options_.frameStep;
      std::this_thread::sleep_until(paceStart_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                     std::chrono::duration<double>(simulated_)));
    }
    return true;
  }

  // At a clean end: whatever was set and not saved yet.
  void Finish() {
    // The window opens where the player left it next time.
    if (auto placement = graphics_->Placement()) StoreWindowPlacement(world.Get<Settings>(), *placement);
    if (auto status = world.Get<Settings>().Flush(); !status) Log::ErrorF("settings: {}", status.ErrorMessage());
    FBAManager::Detach();
    Log::Info("binquake: stopped");
  }

 private:
  ProgramOptions options_;
  Graphics* graphics_ = nullptr;
  std::chrono::steady_clock::time_point clock_;
  std::chrono::steady_clock::time_point paceStart_;
  double simulated_ = 0;
};

int RunChecked(const ProgramOptions& options);

}  // namespace

int RunGame(const ProgramOptions& options) {
  // A table that parses but holds the wrong shapes still must not abort the process.
  try {
    return RunChecked(options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "binquake: stopped on broken game data: %s\n", error.what());
    Log::ErrorF("binquake: stopped on broken game data: {}", error.what());
    return 1;
  }
}

namespace {

// The player's log: a few files of a bounded size, so a long-lived install never fills the disk.
constexpr std::size_t PLAYER_LOG_BYTES = 1024 * 1024;
constexpr std::size_t PLAYER_LOG_ROTATED_FILES = 2;  // binquake.1.log, binquake.2.log besides binquake.log

// --log-file names the run's log; without it the lines go to the player's log in the state folder.
// A player's log that cannot be written is no reason to refuse to play.
bool OpenLog(const ProgramOptions& options, const Paths& paths) {
  Log::SetLevel(options.logLevel);
  if (!options.logFile.empty()) {
    if (Log::SetFile(options.logFile)) return true;
    std::fprintf(stderr, "binquake: cannot write the log file %s\n", options.logFile.c_str());
    return false;
  }
  const std::filesystem::path playerLog = paths.stateDir / "binquake.log";
  if (!Log::SetRotatingFile(playerLog.string(), PLAYER_LOG_BYTES, PLAYER_LOG_ROTATED_FILES)) {
    std::fprintf(stderr, "binquake: cannot write the log file %s; logging to standard error only\n",
                 playerLog.string().c_str());
  }
  return true;
}

int RunChecked(const ProgramOptions& options) {
  if (!OpenLog(options, RunPaths(options))) return 2;
  for (const std::string& assignment : options.settings) {
    if (!ApplySetting(assignment)) return 2;
  }
  if (!options.roomService.empty()) BuildSettings::Set("roomService", options.roomService);

  std::vector<ScriptStep> steps;
  if (!options.scriptPath.empty()) {
    auto script = LoadScript(options.scriptPath);
    if (!script) {
      std::fprintf(stderr, "binquake: %s\n", script.ErrorMessage().c_str());
      return 2;
    }
    steps = std::move(script.Value());
  }

  Paths paths = RunPaths(options);
  if (Status data = CheckGameData(paths.gameDataDir); !data) {
    std::fprintf(stderr, "binquake: %s\n", data.ErrorMessage().c_str());
    return 1;
  }

  std::uint64_t seed = options.seed != 0
                           ? options.seed
                           : static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  auto run = std::make_shared<GameRun>(seed, options);
  World& world = run->world;
  EngineOptions engine;
  engine.headless = options.headless;
  engine.paths = paths;
  engine.graphics.fullscreen = options.fullscreen;
  engine.graphics.iconFile = (paths.gameDataDir / "icons/hicolor/64x64/apps/org.binquake.Binquake.png").string();
  AddEngineSystems(world, engine);
  FBAManager::Attach(world);
  RegisterScenes(world);
  Log::InfoF("binquake: starting (seed {}{})", seed, options.headless ? ", headless" : "");
  world.LoadSceneNow(options.startScene);
  if (!options.scriptPath.empty()) run->player.emplace(world, std::move(steps));
  run->Start();
  ExposeStateToPage(world);
  RunFrameLoop([run] { return run->Frame(); }, [run] { run->Finish(); });
  return 0;
}

}  // namespace
}  // namespace bq

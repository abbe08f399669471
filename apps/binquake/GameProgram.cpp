#include "apps/binquake/GameProgram.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include <nlohmann/json.hpp>

#include <unistd.h>

#include "apps/binquake/MatchRecording.h"
#include "core/ReleaseManager.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/WindowPlacement.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/Settings.h"
#include "engine/runner/EngineSetup.h"
#include "engine/runner/FrameLoop.h"
#include "engine/runner/InputRecorder.h"
#include "engine/runner/PageState.h"
#include "engine/runner/Replay.h"
#include "engine/runner/ScriptPlayer.h"
#include "presentation/UiManager.h"
#include "scenes/GameData.h"
#include "scenes/Scenes.h"
#include "services/BuildSettings.h"
#include "services/FBAManager.h"

namespace bq {
namespace {

// --set KEY=VALUE: the release switches by name, the credits pages as credits.<name>, and
// everything else for the layers that read build settings. Both are the run's, handed to its world.
bool ApplySetting(ReleaseManager& release, BuildSettings& build, const std::string& assignment) {
  auto equals = assignment.find('=');
  if (equals == std::string::npos || equals == 0) {
    std::fprintf(stderr, "binquake: --set wants KEY=VALUE, got '%s'\n", assignment.c_str());
    return false;
  }
  std::string key = assignment.substr(0, equals);
  std::string value = assignment.substr(equals + 1);
  if (ReleaseManager::IsSwitchName(key)) {
    if (!release.Apply(key, value)) {
      std::fprintf(stderr, "binquake: bad value '%s' for %s\n", value.c_str(), key.c_str());
      return false;
    }
  }
  if (key.rfind("credits.", 0) == 0 && !CreditsPages::IsPageName(key.substr(8))) {
    std::fprintf(stderr, "binquake: no credits page named '%s'\n", key.substr(8).c_str());
    return false;
  }
  build.Set(key, value);
  return true;
}

Paths RunPaths(const ProgramOptions& options) {
  Paths paths = Paths::FromEnvironment();
  if (!options.settingsDir.empty()) paths.settingsDir = options.settingsDir;
  if (!options.dataDir.empty()) paths.userDataDir = options.dataDir;
  if (!options.cacheDir.empty()) paths.cacheDir = options.cacheDir;
  return paths;
}

int RunChecked(const ProgramOptions& options);

// A replay plays in folders of its own, the settings it was recorded with restored there, so
// it neither reads the player's settings nor writes into the player's folders; removed after.
class ReplayFolders {
 public:
  ReplayFolders() : root_(std::filesystem::temp_directory_path() / ("binquake-replay-" + std::to_string(::getpid()))) {}
  ~ReplayFolders() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  ReplayFolders(const ReplayFolders&) = delete;
  ReplayFolders& operator=(const ReplayFolders&) = delete;

  Status Prepare(Paths& paths, const std::string& settings) const {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
    paths.settingsDir = root_ / "settings";
    paths.userDataDir = root_ / "data";
    paths.cacheDir = root_ / "cache";
    if (Status made = EnsureFolder(paths.settingsDir); !made) return made;
    if (settings.empty()) return Success();
    return WriteFileAtomically(paths.settingsDir / Settings::FILE_NAME, settings);
  }

 private:
  std::filesystem::path root_;
};

// The next frame's length of a replay, from its runs; false when every frame has been played.
class ReplayFrames {
 public:
  explicit ReplayFrames(FrameRuns runs) : runs_(std::move(runs)) {}
  bool Next(float& seconds) {
    while (run_ < runs_.size() && used_ >= runs_[run_].second) {
      ++run_;
      used_ = 0;
    }
    if (run_ >= runs_.size()) return false;
    ++used_;
    seconds = runs_[run_].first;
    return true;
  }

 private:
  FrameRuns runs_;
  std::size_t run_ = 0;
  std::int64_t used_ = 0;
};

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

// The replay's end: its final state on standard output, and whether it is the state the recorded
// run ended in.
int FinishReplay(World& world, const Replay& replay, const std::string& path) {
  const std::string line = ScriptPlayer::DumpLine(world, "replay");
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  if (nlohmann::json::parse(line) != replay.finalState) {
    std::fprintf(stderr, "binquake: %s ended in another state than the recorded match\n", path.c_str());
    return 1;
  }
  return 0;
}

// One run of the game: the world and everything its frames use. The frames own it, since in a
// browser they go on after RunGame has returned (engine/runner/FrameLoop.h).
class GameRun {
 public:
  GameRun(std::uint64_t seed, const ProgramOptions& options) : world(seed), options_(options) {}

  World world;
  std::optional<ScriptPlayer> player;       // after the world: it goes first
  std::optional<MatchRecording> recording;  // likewise

  // The run plays a recorded match: its frames, then its end checked against the record.
  void PlayBack(Replay replay, std::unique_ptr<ReplayFolders> folders, std::string path) {
    replayFrames_.emplace(replay.frames);
    replay_ = std::move(replay);
    replayFolders_ = std::move(folders);
    replayPath_ = std::move(path);
  }

  void Start() {
    graphics_ = &world.Get<Graphics>();
    clock_ = std::chrono::steady_clock::now();
    paceStart_ = clock_;
  }

  // One frame; false once the run is over (the script's quit, the window closed, --run-seconds,
  // a replay's last frame).
  bool Frame() {
    if (player) {
      player->Advance();
      if (player->QuitRequested()) return false;
    }
    if (graphics_->QuitRequested()) return false;
    if (options_.runSeconds > 0 && world.time.unscaledTime >= options_.runSeconds) return false;

    float frameSeconds = static_cast<float>(options_.frameStep);
    if (replayFrames_) {
      // A replay plays the recorded frames, paced to the wall clock in a window.
      if (!replayFrames_->Next(frameSeconds)) return false;
      if (!options_.headless) PaceTo(frameSeconds);
    } else if (!options_.headless) {
      auto now = std::chrono::steady_clock::now();
      frameSeconds = std::chrono::duration<float>(now - clock_).count();
      clock_ = now;
      // A frame after a stall (window dragged, debugger) counts at most a tenth of a second.
      frameSeconds = std::clamp(frameSeconds, 0.0f, 0.1f);
    }
    world.Frame(frameSeconds);
    if (recording) recording->AfterFrame();
    if (options_.headless && options_.realtime && !replay_) PaceTo(options_.frameStep);
    return true;
  }

  // At a clean end: whatever was set and not saved yet; a replay's final state.
  void Finish() {
    // The window opens where the player left it next time.
    if (auto placement = graphics_->Placement()) StoreWindowPlacement(world.Get<Settings>(), *placement);
    if (auto status = world.Get<Settings>().Flush(); !status) Log::ErrorF("settings: {}", status.ErrorMessage());
    if (replay_) exitStatus_ = FinishReplay(world, *replay_, replayPath_);
    FBAManager::Of(world).Detach();
    Log::Info("binquake: stopped");
  }

  int ExitStatus() const { return exitStatus_; }

 private:
  // Sleeps until `seconds` more of simulated time are due on the wall clock.
  void PaceTo(double seconds) {
    simulated_ += seconds;
    std::this_thread::sleep_until(paceStart_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                   std::chrono::duration<double>(simulated_)));
  }

  ProgramOptions options_;
  Graphics* graphics_ = nullptr;
  std::chrono::steady_clock::time_point clock_;
  std::chrono::steady_clock::time_point paceStart_;
  double simulated_ = 0;
  std::optional<Replay> replay_;
  std::optional<ReplayFrames> replayFrames_;
  std::unique_ptr<ReplayFolders> replayFolders_;
  std::string replayPath_;
  int exitStatus_ = 0;
};

int RunChecked(const ProgramOptions& options) {
  if (!OpenLog(options, RunPaths(options))) return 2;
  // The switches and settings of this run, given to its world once there is one.
  auto release = std::make_unique<ReleaseManager>();
  auto build = std::make_unique<BuildSettings>();
  for (const std::string& assignment : options.settings) {
    if (!ApplySetting(*release, *build, assignment)) return 2;
  }
  if (!options.roomService.empty()) build->Set("roomService", options.roomService);

  std::vector<ScriptStep> steps;
  if (!options.scriptPath.empty()) {
    auto script = LoadScript(options.scriptPath);
    if (!script) {
      std::fprintf(stderr, "binquake: %s\n", script.ErrorMessage().c_str());
      return 2;
    }
    steps = std::move(script.Value());
  }

  std::optional<Replay> replay;
  auto replayFolders = std::make_unique<ReplayFolders>();
  if (!options.replayPath.empty()) {
    if (!options.scriptPath.empty()) {
      std::fprintf(stderr, "binquake: --replay plays its own input; it does not go with --script\n");
      return 2;
    }
    auto loaded = LoadReplay(options.replayPath);
    if (!loaded) {
      std::fprintf(stderr, "binquake: %s\n", loaded.ErrorMessage().c_str());
      return 1;
    }
    replay = std::move(loaded.Value());
    for (const std::string& assignment : replay->switches) {
      if (!ApplySetting(*release, *build, assignment)) {
        std::fprintf(stderr, "binquake: %s holds a setting this game refuses\n", options.replayPath.c_str());
        return 1;
      }
    }
    steps = std::move(ReplaySteps(*replay).Value());  // checked by LoadReplay
    if (replay->gameVersion != BINQUAKE_VERSION) {
      std::fprintf(stderr, "binquake: %s was recorded by binquake %s; it may play differently in %s\n",
                   options.replayPath.c_str(), replay->gameVersion.c_str(), BINQUAKE_VERSION);
    }
  }

  Paths paths = RunPaths(options);
  if (replay) {
    if (Status prepared = replayFolders->Prepare(paths, replay->settings); !prepared) {
      std::fprintf(stderr, "binquake: cannot prepare the replay's folders: %s\n", prepared.ErrorMessage().c_str());
      return 1;
    }
  }
  if (Status data = CheckGameData(paths.gameDataDir); !data) {
    std::fprintf(stderr, "binquake: %s\n", data.ErrorMessage().c_str());
    return 1;
  }

  std::uint64_t seed = options.seed != 0
                           ? options.seed
                           : static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  if (replay) seed = replay->seed;
  auto run = std::make_shared<GameRun>(seed, options);
  World& world = run->world;
  world.AddSystem(std::move(release));
  world.AddSystem(std::move(build));
  EngineOptions engine;
  engine.headless = options.headless;
  engine.paths = paths;
  engine.graphics.fullscreen = options.fullscreen;
  engine.graphics.iconFile = (paths.gameDataDir / "icons/hicolor/64x64/apps/org.binquake.Binquake.png").string();
  if (replay) engine.startLocale = replay->language;
  AddEngineSystems(world, engine);
  // Every run is recorded from its start (a replay is not), so that any match it holds can be
  // played again from the same seed, settings and input.
  if (!replay) {
    auto settingsText = ReadWholeFile(world.Get<Settings>().FilePath());
    InputRecorder& recorder = world.AddSystem(std::make_unique<InputRecorder>(world));
    run->recording.emplace(world, recorder, ReplayStore(paths.userDataDir / "replays"),
                           RecordingFacts{BINQUAKE_VERSION, seed, options.startScene,
                                          settingsText ? settingsText.Value() : std::string(), options.settings});
  }
  FBAManager::Of(world).Attach();
  RegisterScenes(world);
  Log::InfoF("binquake: starting (seed {}{})", seed, options.headless ? ", headless" : "");
  const int startScene = replay ? replay->startScene : options.startScene;
  if (startScene >= world.SceneCount()) {
    std::fprintf(stderr, "binquake: %s starts in scene %d, which this game does not have\n", options.replayPath.c_str(),
                 startScene);
    FBAManager::Of(world).Detach();
    return 1;
  }
  world.LoadSceneNow(startScene);
  if (!options.scriptPath.empty() || replay) run->player.emplace(world, std::move(steps));
  if (replay) run->PlayBack(std::move(*replay), std::move(replayFolders), options.replayPath);
  run->Start();
  ExposeStateToPage(world);
  RunFrameLoop([run] { return run->Frame(); }, [run] { run->Finish(); });
  // On the desktop the loop has run to its end here; a page's frames report nothing back.
  return run->ExitStatus();
}

}  // namespace
}  // namespace bq

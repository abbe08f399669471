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

#ifdef BINQUAKE_HAS_WEBP
#include "apps/binquake/FallClip.h"
#endif
#include "apps/binquake/MatchRecording.h"
#include "apps/binquake/ProgramReplays.h"
#include "core/ReleaseManager.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/WindowPlacement.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Settings.h"
#include "engine/runner/EngineSetup.h"
#include "engine/runner/FrameLoop.h"
#include "engine/runner/FrameTicks.h"
#include "engine/runner/InputRecorder.h"
#include "engine/runner/PageState.h"
#include "engine/runner/PlaybackControls.h"
#include "engine/runner/Replay.h"
#include "engine/runner/ScriptPlayer.h"
#include "online/RoomRecording.h"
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
  // Whether every frame has been played.
  bool Done() const {
    std::size_t run = run_;
    std::int64_t used = used_;
    while (run < runs_.size() && used >= runs_[run].second) {
      ++run;
      used = 0;
    }
    return run >= runs_.size();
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

// What a run plays: the game from its start, or a kept replay (asked for on the command line,
// or from the replay screen, in the window, with its playback controls).
struct RunRequest {
  std::string replayPath;
  bool fromScreen = false;
  std::string viewerLocale;  // from the replay screen: the player's language, for the controls
};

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
  // ... in the window, from the replay screen: at the player's speed, and back to the game.
  void ControlPlayback(const std::string& locale) { controls_ = std::make_unique<PlaybackControls>(world, locale); }
#ifdef BINQUAKE_HAS_WEBP
  // ... and takes the last seconds of its match as a clip.
  void TakeFallClip(std::filesystem::path output) {
    double endSeconds = 0;
    for (const auto& [seconds, count] : replay_->frames) endSeconds += static_cast<double>(seconds) * count;
    fallClip_ = std::make_unique<FallClip>(world, endSeconds, std::move(output));
  }
#endif
  // The replay screen and the game-over screen's clips ask this run's program for its part.
  void OfferReplays(ProgramReplays& replays) { replays_ = &replays; }

  void Start() {
    graphics_ = &world.Get<Graphics>();
    clock_ = std::chrono::steady_clock::now();
    paceStart_ = clock_;
  }

  // One frame; false once the run is over (the script's quit, the window closed, --run-seconds,
  // a replay's last frame, a replay asked for or left).
  bool Frame() {
    if (replays_ && replays_->RequestedReplay()) {
      next_ = RunRequest{replays_->RequestedReplay()->string(), true, world.Get<Localization>().SelectedLocale()};
      return false;
    }
    if (controls_) return PlaybackFrame();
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
      // Whole ticks of the wall clock, so that a recording of the run stays a few frame runs.
      frameSeconds = ticks_.NextFrame(std::chrono::duration<double>(std::chrono::steady_clock::now() - clock_).count());
    }
    world.Frame(frameSeconds);
    if (recording) recording->AfterFrame();
    if (fallClip_) fallClip_->AfterFrame();
    if (options_.headless && options_.realtime && !replay_) PaceTo(options_.frameStep);
    return true;
  }

  // What the program plays after this run, when it is not to end.
  const std::optional<RunRequest>& NextRun() const { return next_; }

  // At a clean end: whatever was set and not saved yet; a replay's final state.
  void Finish() {
    if (recording) recording->Finish();
    // The window opens where the player left it next time (a replay's own settings are a copy).
    if (auto placement = graphics_->Placement(); placement && !replay_) {
      StoreWindowPlacement(world.Get<Settings>(), *placement);
    }
    if (auto status = world.Get<Settings>().Flush(); !status) Log::ErrorF("settings: {}", status.ErrorMessage());
    if (replay_ && controls_) {
      // Watched from the replay screen: the player may have left it half way.
      const bool same = nlohmann::json::parse(ScriptPlayer::DumpLine(world, "replay")) == replay_->finalState;
      Log::InfoF("replay: {} left {}", replayPath_,
                 ended_ ? (same ? "at its end, in the recorded state" : "at its end, in another state than recorded")
                        : "before its end");
    } else if (replay_) {
      exitStatus_ = FinishReplay(world, *replay_, replayPath_);
    }
#ifdef BINQUAKE_HAS_WEBP
    if (fallClip_) {
      if (Status written = fallClip_->Finish(); !written) {
        std::fprintf(stderr, "binquake: the fall of %s could not be written: %s\n", replayPath_.c_str(),
                     written.ErrorMessage().c_str());
        exitStatus_ = 1;
      }
    }
#endif
    controls_.reset();
    FBAManager::Of(world).Detach();
    Log::Info("binquake: stopped");
  }

  int ExitStatus() const { return exitStatus_; }

 private:
  // A frame of a replay watched from the replay screen: at 1x or 2x, or one step, or none while
  // paused or after its end (the window waits for the player).
  bool PlaybackFrame() {
    if (controls_->QuitRequested() || graphics_->QuitRequested()) return false;
    if (controls_->BackRequested()) {
      next_ = RunRequest{};
      return false;
    }
    if (ended_ || !controls_->TakeFrame()) {
      controls_->PollIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
      return true;
    }
    if (controls_->TakePaceRestart()) {
      paceStart_ = std::chrono::steady_clock::now();
      simulated_ = 0;
    }
    float frameSeconds = 0;
    if (!replayFrames_->Next(frameSeconds)) {
      ended_ = true;
      return true;
    }
    // What comes before the match (the menus, the lobby) runs through at once, undrawn: the
    // viewer's playback starts with the match.
    const bool beforeMatch = played_++ < replay_->matchStart;
    graphics_->SetPresenting(!beforeMatch);
    if (beforeMatch) {
      if (player) player->Advance();
      world.Frame(frameSeconds);
      paceStart_ = std::chrono::steady_clock::now();
      simulated_ = 0;
      return true;
    }
    // The last frame already shows the end.
    if (replayFrames_->Done()) {
      ended_ = true;
      controls_->SetEnded();
    }
    if (controls_->mode() != PlaybackControls::Mode::Paused) PaceTo(controls_->PacedSeconds(frameSeconds));
    // The recorded input of this frame, as in any replay.
    if (player) player->Advance();
    world.Frame(frameSeconds);
    return true;
  }

  // Sleeps until `seconds` more of simulated time are due on the wall clock.
  void PaceTo(double seconds) {
    simulated_ += seconds;
    std::this_thread::sleep_until(paceStart_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                   std::chrono::duration<double>(simulated_)));
  }

  ProgramOptions options_;
  Graphics* graphics_ = nullptr;
  std::chrono::steady_clock::time_point clock_;  // the first frame's start
  FrameTicks ticks_;
  std::chrono::steady_clock::time_point paceStart_;
  double simulated_ = 0;
  std::optional<Replay> replay_;
  std::optional<ReplayFrames> replayFrames_;
  std::unique_ptr<ReplayFolders> replayFolders_;
  std::string replayPath_;
#ifdef BINQUAKE_HAS_WEBP
  std::unique_ptr<FallClip> fallClip_;
#else
  struct NoClip {
    void AfterFrame() {}
  };
  std::unique_ptr<NoClip> fallClip_;
#endif
  std::unique_ptr<PlaybackControls> controls_;  // uses the world: goes before it
  ProgramReplays* replays_ = nullptr;           // an engine system of the world
  std::optional<RunRequest> next_;
  bool ended_ = false;
  std::int64_t played_ = 0;  // frames of the replay played so far
  int exitStatus_ = 0;
};

// This program's file, for starting it again (the fall clip's maker); empty where there is none.
std::filesystem::path ProgramFile() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : self;
}

// Sets up a run: the game from its start, or a replay. Null, with the exit status in `status`,
// when it cannot start.
std::shared_ptr<GameRun> StartRun(const ProgramOptions& options, const RunRequest& request, int& status) {
  // The switches and settings of this run, given to its world once there is one.
  auto release = std::make_unique<ReleaseManager>();
  auto build = std::make_unique<BuildSettings>();
  for (const std::string& assignment : options.settings) {
    if (!ApplySetting(*release, *build, assignment)) {
      status = 2;
      return nullptr;
    }
  }
  if (!options.roomService.empty()) build->Set("roomService", options.roomService);

  std::vector<ScriptStep> steps;
  if (!options.scriptPath.empty() && request.replayPath.empty()) {
    auto script = LoadScript(options.scriptPath);
    if (!script) {
      std::fprintf(stderr, "binquake: %s\n", script.ErrorMessage().c_str());
      status = 2;
      return nullptr;
    }
    steps = std::move(script.Value());
  }

  std::optional<Replay> replay;
  std::optional<roomservice::RoomTape> roomTape;  // what the replayed run took in from the room
  auto replayFolders = std::make_unique<ReplayFolders>();
  if (!request.replayPath.empty()) {
    auto loaded = LoadReplay(request.replayPath);
    if (!loaded) {
      std::fprintf(stderr, "binquake: %s\n", loaded.ErrorMessage().c_str());
      status = 1;
      return nullptr;
    }
    replay = std::move(loaded.Value());
    for (const std::string& assignment : replay->switches) {
      if (!ApplySetting(*release, *build, assignment)) {
        std::fprintf(stderr, "binquake: %s holds a setting this game refuses\n", request.replayPath.c_str());
        status = 1;
        return nullptr;
      }
    }
    steps = std::move(ReplaySteps(*replay).Value());  // checked by LoadReplay
    auto tape = RoomRecording::TapeFromJson(replay->room);
    if (!tape) {
      std::fprintf(stderr, "binquake: replay %s: %s\n", request.replayPath.c_str(), tape.ErrorMessage().c_str());
      status = 1;
      return nullptr;
    }
    roomTape.emplace(std::move(tape.Value()));
    if (replay->gameVersion != BINQUAKE_VERSION) {
      std::fprintf(stderr, "binquake: %s was recorded by binquake %s; it may play differently in %s\n",
                   request.replayPath.c_str(), replay->gameVersion.c_str(), BINQUAKE_VERSION);
    }
  }

  Paths paths = RunPaths(options);
  const Paths playerPaths = paths;
  if (replay) {
    if (Status prepared = replayFolders->Prepare(paths, replay->settings); !prepared) {
      std::fprintf(stderr, "binquake: cannot prepare the replay's folders: %s\n", prepared.ErrorMessage().c_str());
      status = 1;
      return nullptr;
    }
  }
  if (Status data = CheckGameData(paths.gameDataDir); !data) {
    std::fprintf(stderr, "binquake: %s\n", data.ErrorMessage().c_str());
    status = 1;
    return nullptr;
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
  // The room: recorded for the run's replays, or the recording played back in its place (a
  // replay never reaches the network).
  if (replay) {
    world.AddSystem(std::make_unique<RoomRecording>(std::move(*roomTape)));
  } else {
    world.AddSystem(std::make_unique<RoomRecording>());
  }
  // Every run is recorded from its start (a replay is not), so that any match it holds can be
  // played again from the same seed, settings and input.
  if (!replay) {
    auto settingsText = ReadWholeFile(world.Get<Settings>().FilePath());
    InputRecorder& recorder = world.AddSystem(std::make_unique<InputRecorder>(world));
    // The service named on the command line is a switch of the run like --set's.
    std::vector<std::string> switches = options.settings;
    if (!options.roomService.empty()) switches.push_back("roomService=" + options.roomService);
    run->recording.emplace(world, recorder, ReplayStore(paths.userDataDir / "replays"),
                           RecordingFacts{BINQUAKE_VERSION, seed, options.startScene,
                                          settingsText ? settingsText.Value() : std::string(), std::move(switches)});
    // The replay screen and the clips are the player's run's; a replay has none of its own.
    auto replays = std::make_unique<ProgramReplays>(ProgramFile(), playerPaths.TemporaryCachePath() / "fall-clip.log");
    run->OfferReplays(*replays);
    world.AddSystem<ReplayActions>(std::move(replays));
  }
  FBAManager::Of(world).Attach();
  RegisterScenes(world);
  Log::InfoF("binquake: starting (seed {}{})", seed, options.headless ? ", headless" : "");
  const int startScene = replay ? replay->startScene : options.startScene;
  if (startScene >= world.SceneCount()) {
    std::fprintf(stderr, "binquake: %s starts in scene %d, which this game does not have\n", request.replayPath.c_str(),
                 startScene);
    FBAManager::Of(world).Detach();
    status = 1;
    return nullptr;
  }
  world.LoadSceneNow(startScene);
  if (!steps.empty() || replay) run->player.emplace(world, std::move(steps));
  if (replay) run->PlayBack(std::move(*replay), std::move(replayFolders), request.replayPath);
  if (replay && request.fromScreen && !options.headless) run->ControlPlayback(request.viewerLocale);
#ifdef BINQUAKE_HAS_WEBP
  if (replay && !options.shareFallPath.empty()) run->TakeFallClip(options.shareFallPath);
#endif
  run->Start();
  return run;
}

// The frames of the program: one run after another while a run hands over to the next (the
// replay screen's playback, and back to the game after it).
struct ProgramLoop {
  ProgramOptions options;
  std::shared_ptr<GameRun> run;
  int status = 0;
};

int RunChecked(const ProgramOptions& options) {
  if (!OpenLog(options, RunPaths(options))) return 2;
  if (!options.replayPath.empty() && !options.scriptPath.empty()) {
    std::fprintf(stderr, "binquake: --replay plays its own input; it does not go with --script\n");
    return 2;
  }
  if (!options.shareFallPath.empty() && options.replayPath.empty()) {
    std::fprintf(stderr, "binquake: --share-fall takes its pictures from a --replay\n");
    return 2;
  }
#ifndef BINQUAKE_HAS_WEBP
  if (!options.shareFallPath.empty()) {
    std::fprintf(stderr, "binquake: this build writes no animated pictures\n");
    return 2;
  }
#endif
  auto loop = std::make_shared<ProgramLoop>();
  loop->options = options;
  loop->run = StartRun(options, RunRequest{options.replayPath, false}, loop->status);
  if (!loop->run) return loop->status;
  ExposeStateToPage(loop->run->world);
  RunFrameLoop(
      [loop] {
        if (loop->run->Frame()) return true;
        const std::optional<RunRequest> next = loop->run->NextRun();
        if (!next) return false;
        // The old world and its window go before the next one comes.
        loop->run->Finish();
        loop->run.reset();
        loop->run = StartRun(loop->options, *next, loop->status);
        if (!loop->run) return false;
        ExposeStateToPage(loop->run->world);
        return true;
      },
      [loop] {
        if (!loop->run) return;
        loop->run->Finish();
        loop->status = loop->run->ExitStatus();
      });
  // On the desktop the loop has run to its end here; a page's frames report nothing back.
  return loop->status;
}

}  // namespace
}  // namespace bq

#pragma once
// A small home scene for the services' tests: the engine systems headless, the kept objects (sound
// player, ads controller) and a scene with the job queue, the screens controller with its language
// dropdown, the joke presenter and the match controller. Frames of 1/8 s, exactly representable,
// so that waits of whole seconds land on known frames.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/GameManager.h"
#include "core/ReleaseManager.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/platform/AudioClip.h"
#include "engine/platform/AudioSource.h"
#include "engine/runner/EngineSetup.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/RectTransform.h"
#include "presentation/Joker.h"
#include "presentation/MainThread.h"
#include "presentation/SoundManager.h"
#include "presentation/UiManager.h"
#include "services/AdManager.h"
#include "services/BuildSettings.h"
#include "services/FBAManager.h"
#include "services/RatingRequest.h"

namespace bq::test {

constexpr float STEP = 0.125f;

// Every log line, from any thread.
class LogCapture {
 public:
  LogCapture() { Log::SetSink(&LogCapture::Sink, this); }
  ~LogCapture() {
    Log::SetSink(nullptr, nullptr);
    // A failed test shows what the game logged meanwhile.
    if (::testing::Test::HasFailure()) {
      for (const auto& [isError, line] : lines_)
        std::fprintf(stderr, "  log: %s %s\n", isError ? "[error]" : "[info]", line.c_str());
    }
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  int Count(std::string_view text, bool errorsOnly = false) const {
    std::lock_guard lock(mutex_);
    int count = 0;
    for (const auto& [isError, line] : lines_) {
      if ((!errorsOnly || isError) && line.find(text) != std::string::npos) ++count;
    }
    return count;
  }
  bool Has(std::string_view text) const { return Count(text) > 0; }
  void Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }

 private:
  static void Sink(void* context, bool isError, std::string_view text) {
    auto* self = static_cast<LogCapture*>(context);
    std::lock_guard lock(self->mutex_);
    self->lines_.emplace_back(isError, std::string(text));
  }
  mutable std::mutex mutex_;
  std::vector<std::pair<bool, std::string>> lines_;
};

struct SceneParts {
  Ref<GameManager> game;
  Ref<UiManager> ui;
  Ref<Dropdown> language;
  Ref<Joker> joker;
  Ref<MainThread> mainThread;
  Ref<RatingRequest> rating;
};

class ServicesWorld {
 public:
  // `dropdownOptions`: the language dropdown's option count (the game's has five).
  explicit ServicesWorld(std::string startLocale = "en", int dropdownOptions = 5, std::filesystem::path folder = {})
      : root_(folder.empty() ? NewFolder() : folder), dropdownOptions_(dropdownOptions) {
    Log::SetQuiet(true);
    EngineOptions options;
    options.headless = true;
    options.paths = TestPaths(root_.string());
    options.startLocale = std::move(startLocale);
    AddEngineSystems(world, options);
    FBAManager::Of(world).Attach();
    world.AddScene({"Home", [this](World& w) { Build(w); }});
  }
  ~ServicesWorld() {
    // The analytics write what is queued before their folder goes.
    FBAManager::Of(world).Detach();
    std::error_code ignored;
    if (ownsFolder_) std::filesystem::remove_all(root_, ignored);
  }
  ServicesWorld(const ServicesWorld&) = delete;
  ServicesWorld& operator=(const ServicesWorld&) = delete;

  void KeepFolder() { ownsFolder_ = false; }
  const std::filesystem::path& folder() const { return root_; }

  // Loads (or reloads) the home scene; its controllers start in the next frame.
  void Start() { world.LoadSceneNow(0); }
  void Frames(int count) {
    for (int frame = 0; frame < count; ++frame) world.Frame(STEP);
  }
  // Runs frames until the game clock reaches `seconds`.
  void RunUntilTime(double seconds) {
    while (world.time.unscaledTime + 1e-9 < seconds) world.Frame(STEP);
  }
  template <class Condition>
  bool RunUntil(Condition condition, double maxSeconds) {
    double end = world.time.unscaledTime + maxSeconds;
    while (!condition()) {
      if (world.time.unscaledTime >= end) return false;
      world.Frame(STEP);
    }
    return true;
  }

  // The switches and settings of this world's run; set them before Start.
  ReleaseManager& release() { return ReleaseManager::Of(world); }
  BuildSettings& build() { return BuildSettings::Of(world); }

  World world;
  SceneParts parts;
  // The voice of every joke in the scene (seconds).
  float jokeSeconds = 1.0f;
  int jokeCount = 1;

 private:
  static std::filesystem::path NewFolder() {
    static int counter = 0;
    return std::filesystem::temp_directory_path() /
           ("binquake-services-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  }

  void Build(World& w) {
    // Kept across loads; a later copy removes itself.
    GameObject& sound = w.CreateObject("SoundManager");
    sound.AddComponent<AudioSource>();
    sound.AddComponent<AudioSource>();
    sound.AddComponent<SoundManager>().background->clip = AudioClip::CreateSilent("background", 30);
    w.CreateObject("AdManager").AddComponent<AdManager>();

    parts.mainThread = w.CreateObject("MainThread").AddComponent<MainThread>();

    GameObject& screens = w.CreateObject("UiManager");
    UiManager& ui = screens.AddComponent<UiManager>();
    GameObject& dropdownObject = w.CreateObject("language", &screens.transform());
    dropdownObject.AddComponent<RectTransform>();
    Dropdown& dropdown = dropdownObject.AddComponent<Dropdown>();
    std::vector<std::string> options{"English", "Deutsch", "Español", "Français", "Italiano", "Klingon"};
    options.resize(static_cast<std::size_t>(dropdownOptions_));
    dropdown.SetOptions(options);
    ui.language = Ref<Dropdown>(&dropdown);
    parts.ui = Ref<UiManager>(&ui);
    parts.language = Ref<Dropdown>(&dropdown);

    GameObject& jokerObject = w.CreateObject("Joker");
    jokerObject.AddComponent<AudioSource>();
    Joker& joker = jokerObject.AddComponent<Joker>();
    joker.audioSource = Ref<AudioSource>(jokerObject.GetComponent<AudioSource>());
    joker.badumz = AudioClip::CreateSilent("badumz", 0.5f);
    for (int number = 1; number <= jokeCount; ++number) {
      Joke joke;
      joke.jokeNr = number;
      joke.jokeTxt = "joke " + std::to_string(number);
      joke.jokeAudio->clip = AudioClip::CreateSilent("joke" + std::to_string(number), jokeSeconds);
      joker.jokes.push_back(joke);
    }
    Joker::BuildOverlay(w, nullptr, joker);
    parts.joker = Ref<Joker>(&joker);

    GameObject& controller = w.CreateObject("GameManager");
    parts.game = controller.AddComponent<GameManager>();
    parts.rating = controller.AddComponent<RatingRequest>();
  }

  std::filesystem::path root_;
  int dropdownOptions_;
  bool ownsFolder_ = true;
};

}  // namespace bq::test

// The joke presenter and the main-thread job queue: a joke played to its end or cancelled, shows
// asked for from another thread, the random pick, the jokes file and the overlay.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <thread>

#include <SDL.h>

#include "engine/graphics/Input.h"
#include "engine/platform/AudioSystem.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "services_fixture.h"

namespace bq::test {
namespace {

// Fixture for the presenter tests. A test calls StartScene first, because joker() and source()
// reach through the scene pointer, which is null until then. The calls list gains one entry per
// finished joke: false when played out, true when cancelled.
class JokerTest : public ::testing::Test {
 protected:
  void StartScene(int jokes = 1, float seconds = 1.0f) {
    scene = std::make_unique<ServicesWorld>();
    // The switches and joke settings go in before Start, so the scene comes up with them in force.
    scene->release().withAds = false;
    scene->release().useFbAnalytics = false;
    scene->jokeCount = jokes;
    scene->jokeSeconds = seconds;
    scene->Start();
    scene->Frames(1);
  }
  Joker& joker() { return *scene->parts.joker; }
  AudioSource& source() { return *joker().audioSource; }
  // The callback captures the fixture, so several shows append to one list: its size counts the
  // endings, its values tell how they came.
  OnJokeFinished Recorder() {
    return [this](bool cancelled) { calls.push_back(cancelled); };
  }

  std::unique_ptr<ServicesWorld> scene;
  std::vector<bool> calls;
};

TEST_F(JokerTest, JokePlayedToTheEndCallsBackOnceWithFalseThenStingsAndHides) {
  StartScene(1, 1.0f);
  joker().ShowAJoke(Recorder());
  // ShowAJoke only queues the request, so a frame has to pass before the overlay can be checked.
  scene->Frames(1);
  ASSERT_TRUE(joker().IsShowing());
  EXPECT_EQ(joker().jokeText->text(), "joke 1");
  EXPECT_TRUE(source().isPlaying());
  ASSERT_TRUE(scene->RunUntil([&] { return !calls.empty(); }, 2));
  EXPECT_EQ(calls, std::vector<bool>{false});
  EXPECT_FALSE(joker().IsShowing());
  EXPECT_EQ(source().OneShotCount(), 1) << "the sting plays on as the overlay closes";
  scene->Frames(10);
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(JokerTest, CancelledJokeCallsBackOnceWithTrueAndPlaysNoSting) {
  // The joke is long enough to be still playing when the cancel comes, so the callback cannot stem
  // from a natural ending.
  StartScene(1, 3.0f);
  joker().ShowAJoke(Recorder());
  scene->Frames(2);
  ASSERT_TRUE(source().isPlaying());
  joker().CancleJoke();
  EXPECT_TRUE(joker().IsShowing()) << "the cancel waits for the main thread's queue";
  scene->Frames(1);
  EXPECT_EQ(calls, std::vector<bool>{true});
  EXPECT_FALSE(joker().IsShowing());
  EXPECT_FALSE(source().isPlaying());
  EXPECT_EQ(source().OneShotCount(), 0);
  scene->Frames(40);
  EXPECT_EQ(calls.size(), 1u) << "the stopped routine does not finish the joke again";
}

TEST_F(JokerTest, CancelControlOnTheOverlayCancelsThroughThePointerPath) {
  StartScene(1, 3.0f);
  joker().ShowAJoke(Recorder());
  scene->Frames(1);
  auto& ui = scene->world.Get<UiSystem>();
  auto buttons = ui.FindButtonsBoundTo(Joker::CANCEL_OPERATION);
  ASSERT_EQ(buttons.size(), 1u);
  // Press returns whether the button reacted. The same button is pressed again after the cancel,
  // which works because the overlay is hidden, not destroyed.
  ASSERT_TRUE(ui.Press(*buttons.front()));
  scene->Frames(1);
  EXPECT_EQ(calls, std::vector<bool>{true});
  // Hidden, the control no longer reacts.
  EXPECT_FALSE(ui.Press(*buttons.front()));
}

TEST_F(JokerTest, EscCancelsTheJokeShown) {
  StartScene(1, 3.0f);
  joker().ShowAJoke(Recorder());
  scene->Frames(2);
  ASSERT_TRUE(joker().IsShowing());
  SDL_Event event;
  // SDL_Event is a union, so it is zeroed first; fields not set below would otherwise hold stale
  // bytes.
  SDL_zero(event);
  event.type = SDL_KEYDOWN;
  event.key.keysym.sym = SDLK_ESCAPE;
  scene->world.Get<Input>().HandleEvent(event);
  // Two frames leave room for the key to be noticed in one and the cancel it queues to run in the
  // next.
  scene->Frames(2);
  EXPECT_EQ(calls, std::vector<bool>{true});
  EXPECT_FALSE(joker().IsShowing());
}

// The voice keeps its timing with the sounds switched off; it is the mixer's Sounds group that
// the switch and the volume silence (SoundManager::ApplyMixerVolumes).
TEST_F(JokerTest, VoiceAndStingPlayWithSoundEffectsSwitchedOff) {
  StartScene(1, 0.5f);
  scene->world.Get<Settings>().SetInt(SoundManager::SFX_PREF_KEY, SoundManager::SFX_OFF);
  joker().ShowAJoke(Recorder());
  scene->Frames(1);
  EXPECT_TRUE(source().isPlaying());
  EXPECT_EQ(source().group(), AudioGroup::Sounds);
  ASSERT_TRUE(scene->RunUntil([&] { return !calls.empty(); }, 2));
  EXPECT_EQ(source().OneShotCount(), 1);
}

TEST_F(JokerTest, ShowAskedForFromAnotherThreadTakesEffectOnTheNextFrame) {
  StartScene();
  std::thread other([&] { joker().ShowAJoke(Recorder()); });
  // Joining first means the request is complete before the check, so a hidden overlay shows that
  // the other thread only queued it.
  other.join();
  EXPECT_FALSE(joker().IsShowing());
  scene->Frames(1);
  EXPECT_TRUE(joker().IsShowing());
}

TEST_F(JokerTest, EveryShowPicksTheOnlyJoke) {
  StartScene(1, 0.25f);
  for (int show = 0; show < 5; ++show) {
    joker().ShowAJoke(Recorder());
    scene->Frames(1);
    EXPECT_EQ(joker().joke.jokeNr, 1);
    // Waiting for the overlay to close keeps the shows from overlapping, so five shows give five
    // callbacks.
    ASSERT_TRUE(scene->RunUntil([&] { return !joker().IsShowing(); }, 1));
  }
  EXPECT_EQ(calls.size(), 5u);
}

TEST_F(JokerTest, PicksAmongAllJokes) {
  StartScene(3, 0.125f);
  std::set<int> seen;
  // The loop ends early once all three jokes were seen. With even, independent picks, the chance
  // of missing one in 40 shows is about 3 * (2/3)^40, below one in a million.
  for (int show = 0; show < 40 && seen.size() < 3; ++show) {
    joker().ShowAJoke(Recorder());
    scene->Frames(1);
    seen.insert(joker().joke.jokeNr);
    EXPECT_EQ(joker().jokeText->text(), "joke " + std::to_string(joker().joke.jokeNr));
    ASSERT_TRUE(scene->RunUntil([&] { return !joker().IsShowing(); }, 1));
  }
  EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));
}

TEST_F(JokerTest, PicksAmongTheJokesOfThePlayersLanguageElseTheEnglishOnes) {
  StartScene(4, 0.125f);
  // Jokes 1 and 2 are English, 3 and 4 German.
  joker().jokes[2].locale = "de";
  // Index 3 holds joke 4, since the numbers start at 1. The locales change after the scene has
  // started, so the pick has to read them at show time.
  joker().jokes[3].locale = "de";
  struct Case {
    const char* language;
    std::set<int> told;
  };
  // No joke is French, so that case falls back to the English pair, while German gets its own pair
  // without the English ones.
  const Case cases[] = {{"de", {3, 4}}, {"en", {1, 2}}, {"fr", {1, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    ASSERT_TRUE(scene->world.Get<Localization>().SelectLocale(c.language));
    std::set<int> seen;
    // Unlike the loop over all jokes, this one has no early exit: a joke in the wrong language
    // must get its chance to turn up. With two even picks, missing one in 30 shows has a chance of
    // about 2 * (1/2)^30.
    for (int show = 0; show < 30; ++show) {
      joker().ShowAJoke(Recorder());
      scene->Frames(1);
      seen.insert(joker().joke.jokeNr);
      ASSERT_TRUE(scene->RunUntil([&] { return !joker().IsShowing(); }, 1));
    }
    EXPECT_EQ(seen, c.told);
  }
}

TEST_F(JokerTest, OverlayStartsHiddenAndNamesItsParts) {
  StartScene();
  Canvas* canvas = joker().canvas.Get();
  ASSERT_NE(canvas, nullptr);
  EXPECT_FALSE(canvas->enabled());
  EXPECT_EQ(canvas->gameObject().name(), "JokeCanvas");
  EXPECT_NE(joker().jokeText.Get(), nullptr);
}

TEST(JokesFile, LoadsTheGamesJokesInEveryLanguageWithTheirVoices) {
  Log::SetQuiet(true);
  auto jokes = Joker::LoadJokes(std::filesystem::path(BINQUAKE_DATA_DIR) / "jokes.json");
  ASSERT_TRUE(jokes) << jokes.ErrorMessage();
  std::set<int> numbers;
  std::map<std::string, int> perLanguage;
  for (const Joke& joke : jokes.Value()) {
    numbers.insert(joke.jokeNr);
    ++perLanguage[joke.locale];
    EXPECT_FALSE(joke.jokeTxt.empty());
    ASSERT_TRUE(joke.jokeAudio && joke.jokeAudio->clip) << joke.jokeNr;
    EXPECT_GT(joke.jokeAudio->clip->length(), 0.5f) << joke.jokeNr;
  }
  // The set drops duplicates, so the sizes agree only when no number occurs twice.
  EXPECT_EQ(numbers.size(), jokes.Value().size()) << "joke numbers repeat";
  EXPECT_EQ(perLanguage["en"], 14);
  // Indexing the map adds a supported language without jokes as a zero entry, which fails the
  // minimum. After the loop the map holds every supported code, so a larger size can only come
  // from an unsupported one.
  for (const std::string& code : Localization::SupportedLocales()) {
    EXPECT_GE(perLanguage[code], 6) << code << " has too few jokes of its own";
  }
  EXPECT_EQ(perLanguage.size(), Localization::SupportedLocales().size()) << "a joke in a language the game lacks";
}

TEST(JokesFile, MalformedFilesAreErrorsAndMissingVoicesAreLeftOut) {
  Log::SetQuiet(true);
  // The process id keeps test programs running at the same time out of each other's folder.
  auto folder = std::filesystem::temp_directory_path() / ("binquake-jokes-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  auto write = [&](const std::string& text) {
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before LoadJokes opens the file.
    std::ofstream(folder / "jokes.json") << text;
    return Joker::LoadJokes(folder / "jokes.json");
  };
  EXPECT_FALSE(write("{\"jokeTxt\": \"not a list\"}"));
  // A proper list, but its entry lacks the text and the voice, and that fails the whole load.
  EXPECT_FALSE(write("[{\"jokeNr\": 1}]"));
  EXPECT_FALSE(Joker::LoadJokes(folder / "absent.json"));
  // Voice paths are resolved against the jokes file's folder, so the clip is copied beside it. A
  // missing voice costs only its own entry: joke 1 stays, joke 2 goes.
  std::filesystem::copy_file(std::filesystem::path(BINQUAKE_DATA_DIR) / "voices" / "joke1.ogg", folder / "one.ogg");
  auto mixed = write(R"([{"jokeNr": 1, "jokeTxt": "a", "voice": "one.ogg"},
                         {"jokeNr": 2, "jokeTxt": "b", "voice": "missing.ogg"}])");
  ASSERT_TRUE(mixed) << mixed.ErrorMessage();
  ASSERT_EQ(mixed.Value().size(), 1u);
  EXPECT_EQ(mixed.Value()[0].jokeNr, 1);
  std::filesystem::remove_all(folder);
}

// ---- the job queue -------------------------------------------------------------------------------

TEST(MainThreadQueue, RunsJobsInOrderIncludingThoseQueuedByAJobInTheSameFrame) {
  World world;
  MainThread& queue = world.CreateObject("MainThread").AddComponent<MainThread>();
  const MainThreadDoor door = MainThread::DoorOf(world);
  std::vector<int> ran;
  queue.AddJob([&] {
    ran.push_back(1);
    // Posted while the queue is being worked off, this job lands behind job 2, which was already
    // waiting, hence the order 1, 2, 3.
    door.Post([&] { ran.push_back(3); });
  });
  queue.AddJob([&] { ran.push_back(2); });
  EXPECT_TRUE(ran.empty());
  world.Frame(STEP);
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(queue.HasPendingJobs());
}

TEST(MainThreadQueue, HoldsItsJobsWhileTheApplicationIsPaused) {
  World world;
  MainThread& queue = world.CreateObject("MainThread").AddComponent<MainThread>();
  int ran = 0;
  world.SetApplicationPaused(true);
  // A paused application still accepts jobs; they wait through the paused frames and run once
  // after it resumes.
  queue.AddJob([&] { ++ran; });
  world.Frame(STEP);
  world.Frame(STEP);
  EXPECT_EQ(ran, 0);
  world.SetApplicationPaused(false);
  world.Frame(STEP);
  EXPECT_EQ(ran, 1);
}

TEST(MainThreadQueue, TheInstanceCreatedLastIsRegisteredAndPostWithoutOneIsDropped) {
  Log::SetQuiet(true);
  LogCapture log;
  MainThreadDoor door;  // outlives its world, as a thread's copy may
  EXPECT_FALSE(door.Post([] {})) << "an empty door has no world behind it";
  {
    World world;
    // The door is taken before any queue exists, so it has to look up the registered one at each
    // Post.
    door = MainThread::DoorOf(world);
    MainThread& first = world.CreateObject("First").AddComponent<MainThread>();
    MainThread& second = world.CreateObject("Second").AddComponent<MainThread>();
    EXPECT_EQ(world.TryGet<MainThread>(), &second);
    int ran = 0;
    EXPECT_TRUE(door.Post([&] { ++ran; }));
    EXPECT_FALSE(first.HasPendingJobs());
    EXPECT_TRUE(second.HasPendingJobs());
    world.Frame(STEP);
    EXPECT_EQ(ran, 1);
  }
  EXPECT_FALSE(door.Post([] {}));
  // One message from the empty door and one from the door whose world has ended; the successful
  // Post adds none.
  EXPECT_EQ(log.Count("no job queue is registered", true), 2);
}

}  // namespace
}  // namespace bq::test

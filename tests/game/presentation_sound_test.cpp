// The sound player: the stored switches, the cap of seven copies with falling volume, and the
// music states across pause, resume, the settings screen's toggles and a repeated request to play;
// the whoosh of a piece entering the play and the music held by a match's pause, heard through
// the match's events.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/MatchEvents.h"
#include "engine/Log.h"
#include "engine/TestWorld.h"
#include "engine/platform/AudioBackend.h"
#include "engine/platform/AudioClip.h"
#include "engine/platform/AudioSource.h"
#include "engine/platform/AudioSystem.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Toggle.h"
#include "pieces/Product.h"
#include "presentation/SoundManager.h"

namespace bq {
namespace {

// Records the volume of every voice started, so the volume scale of each copy can be read.
class VolumeBackend final : public AudioBackend {
 public:
  explicit VolumeBackend(std::vector<std::pair<std::string, float>>& starts) : starts_(starts) {}
  const char* Name() const override { return "recording"; }
  bool MakesSound() const override { return false; }
  // Logs the clip's name and the volume passed in, then builds the voice id from the list's new
  // length: the first start returns {1, 1}, the second {2, 2}. Ids stay distinct as long as nobody
  // shortens the list.
  VoiceId Start(const AudioClip& clip, bool, float volume) override {
    starts_.emplace_back(clip.name(), volume);
    return {static_cast<int>(starts_.size()), starts_.size()};
  }
  // The calls from here to SetVolume leave the list alone, so its length counts starts only. Tests
  // rely on that to tell music that continues from music that gets a new voice.
  void Pause(VoiceId) override {}
  void Resume(VoiceId) override {}
  void Stop(VoiceId) override {}
  void SetVolume(VoiceId, float) override {}

 private:
  // Borrowed from the fixture, which must keep the list alive for as long as the audio system owns
  // this backend.
  std::vector<std::pair<std::string, float>>& starts_;
};

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetQuiet(true);
    // The process id keeps test processes running side by side out of each other's stored
    // switches. Tests within one process share the name, so the folder is emptied both before and
    // after each of them.
    folder = std::filesystem::temp_directory_path() / ("binquake-sound-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    world.AddSystem(std::make_unique<Settings>(folder));
    world.AddSystem(std::make_unique<AudioSystem>(world, std::make_unique<VolumeBackend>(starts)));
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  // Adds both audio sources before the manager; the tests then read the music from
  // audioSources[1]. The clip lengths matter: one second for the effects gives the 0.7 s counting
  // time, and 30 seconds of music outlasts the longest run of frames here, so it never ends by
  // itself.
  SoundManager& MakeSoundManager() {
    GameObject& object = world.CreateObject("SoundManager");
    object.AddComponent<AudioSource>();
    object.AddComponent<AudioSource>();
    SoundManager& sound = object.AddComponent<SoundManager>();
    sound.whoosh->clip = AudioClip::CreateSilent("whoosh", 1.0f);
    sound.tadaWinner->clip = AudioClip::CreateSilent("tada", 1.0f);
    sound.background->clip = AudioClip::CreateSilent("music", 30.0f);
    return sound;
  }
  Settings& settings() { return world.Get<Settings>(); }

  std::filesystem::path folder;
  // Declared before the world on purpose: members are destroyed in reverse order, so the world and
  // the backend inside it go first, while the list they refer to still exists.
  std::vector<std::pair<std::string, float>> starts;
  World world;
};

TEST_F(SoundTest, SwitchesReadFromTheStoreWithMissingKeysOn) {
  SoundManager& sound = MakeSoundManager();
  EXPECT_FALSE(sound.IsMusicOff());
  EXPECT_FALSE(sound.IsSFXoff());
  settings().SetInt("MusicPreference", 0);
  settings().SetInt("SfxPreference", 0);
  EXPECT_TRUE(sound.IsMusicOff()) << "never cached: read at every use";
  EXPECT_TRUE(sound.IsSFXoff());
  sound.PlaySFX(sound.whoosh, true, 1.0f);
  EXPECT_TRUE(starts.empty()) << "effects off: nothing starts";
  EXPECT_EQ(sound.whoosh->simultaneousPlayCount, 0) << "and nothing is counted";
}

TEST_F(SoundTest, SevenCopiesAtMostEachQuieterAndOtherSoundsUnaffected) {
  SoundManager& sound = MakeSoundManager();
  // Eight requests with no frame between them, so no earlier copy has stopped counting. The
  // volumes run 1, 0.5, 0.333 and so on down to 1/7, about 0.143, and the eighth request starts
  // nothing.
  for (int copy = 0; copy < 8; ++copy) sound.PlaySFX(sound.whoosh, true, 1.0f);
  sound.PlaySFX(sound.tadaWinner, true, 1.0f);
  ASSERT_EQ(starts.size(), 8u) << "seven copies of whoosh and one of tada";
  for (int copy = 0; copy < 7; ++copy) {
    EXPECT_EQ(starts[copy].first, "whoosh");
    EXPECT_NEAR(starts[copy].second, 1.0f / static_cast<float>(copy + 1), 1e-4) << "copy " << copy;
  }
  EXPECT_EQ(starts[7].first, "tada");
  EXPECT_NEAR(starts[7].second, 1.0f, 1e-4);
  EXPECT_EQ(sound.whoosh->simultaneousPlayCount, 7);
  // A copy counts for 70 % of its one-second length.
  test::RunFrames(world, 40);  // 0.67 s
  EXPECT_EQ(sound.whoosh->simultaneousPlayCount, 7);
  test::RunFrames(world, 4);  // 0.73 s
  // All seven copies started at the same moment, so they expire together and the count drops from
  // 7 straight to 0.
  EXPECT_EQ(sound.whoosh->simultaneousPlayCount, 0);
  sound.PlaySFX(sound.whoosh, false, 0.5f);
  EXPECT_NEAR(starts.back().second, 0.5f, 1e-4) << "without auto scaling the maximum scale is used";
}

TEST_F(SoundTest, APieceEnteringThePlayWhooshesOnceAndOnlyInItsOwnWorld) {
  SoundManager& sound = MakeSoundManager();
  // The test never calls PlaySFX: adding the component and running frames is enough to make the
  // sound.
  world.CreateObject("piece").AddComponent<Product>();
  test::RunFrames(world, 2);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].first, "whoosh");
  EXPECT_EQ(sound.whoosh->simultaneousPlayCount, 1);

  // Both worlds are alive at once here, so a listener not tied to its own world would add a second
  // entry to the list.
  World other;
  other.CreateObject("piece").AddComponent<Product>();
  test::RunFrames(other, 2);
  EXPECT_EQ(starts.size(), 1u) << "a piece of another world does not sound in this one";
}

TEST_F(SoundTest, AMatchPauseHoldsOnlyMusicThatPlaysAndTheResumeBringsBackOnlyThat) {
  SoundManager& sound = MakeSoundManager();
  sound.PlayBackgroundMusic(sound.background, true);
  MatchEvents::MatchPaused(world);
  EXPECT_EQ(sound.musicState, PlayingState::Paused);
  MatchEvents::MatchResumed(world);
  EXPECT_EQ(sound.musicState, PlayingState::Playing);

  sound.PauseBackgroundMusic();  // paused by the game itself, as after a loss
  MatchEvents::MatchPaused(world);
  MatchEvents::MatchResumed(world);
  EXPECT_EQ(sound.musicState, PlayingState::Paused) << "music the pause did not hold is not resumed by it";

  // The music has to be playing again first, otherwise the next pause would have nothing to hold
  // and the check would prove nothing about leaving.
  sound.ResumeBackgroundMusic();
  MatchEvents::MatchPaused(world);
  MatchEvents::PausedMatchLeft(world);
  MatchEvents::MatchResumed(world);
  EXPECT_EQ(sound.musicState, PlayingState::Paused) << "a pause that was left holds nothing any more";
}

TEST_F(SoundTest, MusicPausesResumesAndRespectsItsSwitch) {
  SoundManager& sound = MakeSoundManager();
  sound.PlayBackgroundMusic(sound.background, true);
  EXPECT_EQ(sound.musicState, PlayingState::Playing);
  EXPECT_TRUE(sound.audioSources[1]->isPlaying());
  EXPECT_TRUE(sound.audioSources[1]->loop());
  sound.PauseBackgroundMusic();
  EXPECT_EQ(sound.musicState, PlayingState::Paused);
  sound.ResumeBackgroundMusic();
  EXPECT_EQ(sound.musicState, PlayingState::Playing);
  // Written straight to the store, because flipping the settings screen's toggle would also pause
  // the music and hide what the calls below do by themselves.
  settings().SetInt("MusicPreference", 0);
  sound.PauseBackgroundMusic();  // pause still acts with music off
  EXPECT_EQ(sound.musicState, PlayingState::Paused);
  sound.ResumeBackgroundMusic();  // resume does not
  EXPECT_EQ(sound.musicState, PlayingState::Paused);
  sound.StopBackgroundMusic();
  EXPECT_EQ(sound.musicState, PlayingState::Paused) << "stop does nothing with music off";
}

TEST_F(SoundTest, TogglesShowTheSwitchesAndEveryChangeFlipsOnce) {
  SoundManager& sound = MakeSoundManager();
  // Stored before the screen exists and different from the music switch, so the two toggles must
  // come up in different states.
  settings().SetInt("SfxPreference", 0);
  GameObject& screen = world.CreateObject("settings");
  auto& musicToggle = world.CreateObject("music", &screen.transform()).AddComponent<Toggle>();
  auto& sfxToggle = world.CreateObject("sfx", &screen.transform()).AddComponent<Toggle>();
  auto& soundSettings = screen.AddComponent<SoundSettings>();
  soundSettings.backgroundMusic = Ref<Toggle>(&musicToggle);
  soundSettings.sfx = Ref<Toggle>(&sfxToggle);
  // The toggles take their stored states during this frame, so both references have to be set
  // before it.
  world.Frame(1.0f / 60);
  EXPECT_TRUE(musicToggle.isOn());
  EXPECT_FALSE(sfxToggle.isOn());
  // The fallback is the opposite of the expected value, here and in the reads below, so a missing
  // key cannot pass for a stored one.
  EXPECT_EQ(settings().GetInt("SfxPreference", 1), 0) << "setting up the toggles changes no switch";

  // Music off while it plays: paused, not stopped; on again: it goes on from there.
  sound.PlayBackgroundMusic(sound.background, true);
  test::RunFrames(world, 60);
  musicToggle.SetIsOn(false);
  EXPECT_EQ(settings().GetInt("MusicPreference", 1), 0);
  EXPECT_EQ(sound.musicState, PlayingState::Paused);
  // No frame runs between the pause and the resume, so the two positions can be compared directly.
  // After 60 frames it is about 1 s.
  float position = sound.audioSources[1]->time();
  EXPECT_GT(position, 0.9f);
  musicToggle.SetIsOn(true);
  EXPECT_EQ(sound.musicState, PlayingState::Playing);
  EXPECT_NEAR(sound.audioSources[1]->time(), position, 1e-3) << "continues where it paused";

  sfxToggle.SetIsOn(true);
  // The switch went from 0 to 1; a change handled twice would have put it back to 0.
  EXPECT_EQ(settings().GetInt("SfxPreference", 0), 1);
}

TEST_F(SoundTest, MusicOffAtStartThenOnStartsFromTheBeginning) {
  settings().SetInt("MusicPreference", 0);
  SoundManager& sound = MakeSoundManager();
  sound.PlayBackgroundMusic(sound.background, true);
  EXPECT_EQ(sound.musicState, PlayingState::Stopped) << "music off: nothing plays";
  // With nothing started, pausing must not turn Stopped into Paused, or the resume would have
  // something to act on.
  sound.PauseBackgroundMusic();
  sound.ResumeBackgroundMusic();
  EXPECT_EQ(sound.musicState, PlayingState::Stopped);
  GameObject& screen = world.CreateObject("settings");
  auto& soundSettings = screen.AddComponent<SoundSettings>();
  soundSettings.ToggleMusic();
  EXPECT_EQ(sound.musicState, PlayingState::Playing);
  EXPECT_NEAR(sound.audioSources[1]->time(), 0.0f, 1e-3);
  EXPECT_TRUE(sound.audioSources[1]->loop());
}

// The music asked for again while it plays (the home scene starting up once more) goes on where
// it is; anything else starts the asked-for music from its beginning.
TEST_F(SoundTest, AskedAgainTheLoopingMusicGoesOnAndAnythingElseStartsOver) {
  // The first request always loops; the loop field belongs to the second one. Only a request for
  // the same clip, looping, while it still plays carries on, and each other row breaks one of
  // those conditions.
  struct Case {
    const char* name;
    bool stopFirst;
    bool otherClip;
    bool loop;
    bool startsOver;
  };
  const Case cases[] = {
      {"the same looping piece while it plays", false, false, true, false},
      {"the same piece after a stop", true, false, true, true},
      {"another piece", false, true, true, true},
      {"the same piece once through", false, false, false, true},
  };
  auto other = AudioClip::CreateSilent("other", 30.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SoundManager& sound = MakeSoundManager();
    AudioSource& source = *sound.audioSources[1];
    sound.PlayBackgroundMusic(sound.background, true);
    // Two seconds of play put the position far enough from zero to tell going on from starting
    // over.
    test::RunFrames(world, 120);
    float before = source.time();
    ASSERT_GT(before, 1.9f);
    // The list keeps growing across the cases, so each one compares against its own count.
    std::size_t startsBefore = starts.size();
    if (c.stopFirst) sound.StopBackgroundMusic();
    // A new Sound object even when the clip is the same, so what counts as the same music is the
    // clip and not the object holding it.
    auto again = std::make_shared<Sound>();
    again->clip = c.otherClip ? other : sound.background->clip;
    sound.PlayBackgroundMusic(again, c.loop);
    EXPECT_EQ(sound.musicState, PlayingState::Playing);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_EQ(source.clip(), again->clip);
    if (c.startsOver) {
      EXPECT_NEAR(source.time(), 0.0f, 1e-3);
      EXPECT_EQ(starts.size(), startsBefore + 1) << "one new voice";
    } else {
      EXPECT_NEAR(source.time(), before, 1e-3) << "goes on where it was";
      EXPECT_EQ(starts.size(), startsBefore) << "no second voice, no restart";
    }
    sound.StopBackgroundMusic();
    // The removal is checked only after a frame has run. The source reference taken above must not
    // be used past this point.
    world.Destroy(sound.gameObject());
    test::RunFrames(world, 1);
    ASSERT_EQ(world.TryGet<SoundManager>(), nullptr) << "the next round's player takes the place";
  }
}

}  // namespace
}  // namespace bq

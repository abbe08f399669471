// Audio: the engine's own timing of sources (play, pause, resume, stop, loop, one-shots) over
// frames, what reaches the backend, and clips decoded through SDL_mixer on the dummy driver.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestWorld.h"
#include "engine/Log.h"
#include "engine/LogLines.h"
#include "engine/platform/AudioClip.h"
#include "engine/platform/AudioSource.h"
#include "engine/platform/AudioSystem.h"

namespace bq {
namespace {

namespace fs = std::filesystem;
using test::RunFrames;

// Quarter-second frames keep the arithmetic exact in binary floating point.
constexpr float QUARTER = 0.25f;

using test::LogLines;

// Writes down every call, so tests see what a sounding backend would be told.
class RecordingBackend final : public AudioBackend {
 public:
  // Keeps a reference to the caller's list, which must therefore outlive the backend.
  explicit RecordingBackend(std::vector<std::string>& calls) : calls_(calls) {}
  const char* Name() const override { return "recording"; }
  bool MakesSound() const override { return true; }
  VoiceId Start(const AudioClip& clip, bool loop, float volume) override {
    // Serials start at 1 and are not reused, so a clip that is started again shows up under a new
    // number.
    VoiceId voice{0, ++serial_};
    // Gives lines such as "start voice loop 60% #1": the clip's name, the loop flag, the volume
    // and the serial.
    calls_.push_back("start " + clip.name() + (loop ? " loop" : "") + " " + Volume(volume) + " #" +
                     std::to_string(voice.serial));
    return voice;
  }
  void Pause(VoiceId voice) override { Record("pause", voice); }
  void Resume(VoiceId voice) override { Record("resume", voice); }
  void Stop(VoiceId voice) override { Record("stop", voice); }
  void SetVolume(VoiceId voice, float volume) override {
    // A call for an invalid voice leaves no line, so the expected lists hold calls for real voices
    // alone.
    if (voice.IsValid()) calls_.push_back("volume " + Volume(volume) + " #" + std::to_string(voice.serial));
  }
  void SetMuted(bool muted) override { calls_.push_back(muted ? "mute" : "unmute"); }

 private:
  // Rounding to whole percents hides the float error of multiplied volumes: 0.8 times 0.25 reads
  // as 20% whichever way the last bit falls.
  static std::string Volume(float volume) { return std::to_string(std::lround(volume * 100)) + "%"; }
  void Record(const char* what, VoiceId voice) {
    if (voice.IsValid()) calls_.push_back(std::string(what) + " #" + std::to_string(voice.serial));
  }
  std::vector<std::string>& calls_;
  std::uint64_t serial_ = 0;
};

class AudioTest : public ::testing::Test {
 protected:
  AudioTest() {
    // The members are built before this body runs, so calls already exists when the backend takes
    // its reference.
    world.AddSystem(std::make_unique<AudioSystem>(world, std::make_unique<RecordingBackend>(calls)));
    source = &world.CreateObject("SoundManager").AddComponent<AudioSource>();
  }
  // Four frames make a second, so eight play the two-second clip to its end.
  void Frames(int count) { RunFrames(world, count, QUARTER); }
  // Calls recorded since the last look.
  std::vector<std::string> TakeCalls() { return std::exchange(calls, {}); }

  // Members are destroyed in reverse order: the world, with the backend inside it, goes before the
  // list the backend writes to and before the log.
  LogLines log;
  std::vector<std::string> calls;
  World world;
  AudioSource* source = nullptr;
  // The log lines show the clip's own name, so this one appears as "voice" and the half-second
  // sting as "badumz".
  AudioClipPtr twoSeconds = AudioClip::CreateSilent("voice", 2.0f);
  AudioClipPtr sting = AudioClip::CreateSilent("badumz", 0.5f);
};

// The volume sent to the backend is the product of the source's volume, the one-shot's scale and
// the group's volume. The source made by the fixture is in the Sounds group without being told so.
TEST_F(AudioTest, AGroupsVolumeScalesWhatItsSourcesPlayAtOnceAndLeavesTheOtherGroup) {
  AudioSource& music = world.CreateObject("Music").AddComponent<AudioSource>();
  music.SetGroup(AudioGroup::Music);
  music.SetVolume(0.6f);
  music.SetClip(twoSeconds);
  music.SetLoop(true);
  music.Play();
  source->SetClip(twoSeconds);
  source->Play();
  source->PlayOneShot(sting, 0.5f);
  EXPECT_EQ(TakeCalls(),
            (std::vector<std::string>{"start voice loop 60% #1", "start voice 100% #2", "start badumz 50% #3"}));

  AudioSystem& audio = world.Get<AudioSystem>();
  // The clip goes to 1 x 0.4 = 40% and the one-shot to 0.5 x 0.4 = 20%.
  audio.SetGroupVolume(AudioGroup::Sounds, 0.4f);
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"volume 40% #2", "volume 20% #3"})) << "the music is another group";
  // 0.6 x 0.5 gives the 30%; the voices of the Sounds group get no call.
  audio.SetGroupVolume(AudioGroup::Music, 0.5f);
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"volume 30% #1"}));
  // What starts later starts at the mixed volume; the source's own volume keeps its meaning.
  source->PlayOneShot(sting);
  // Halving the source's volume reaches its clip and both one-shots: 0.5 x 0.4 = 20%, 0.5 x 0.5 x
  // 0.4 = 10%, and 20% again for the one-shot played at full scale.
  source->SetVolume(0.5f);
  EXPECT_EQ(TakeCalls(),
            (std::vector<std::string>{"start badumz 40% #4", "volume 20% #2", "volume 10% #3", "volume 20% #4"}));
  // A silenced group keeps its voices: they are told volume 0 and not stopped.
  audio.SetGroupVolume(AudioGroup::Sounds, 0);
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"volume 0% #2", "volume 0% #3", "volume 0% #4"}));
  audio.SetGroupVolume(AudioGroup::Sounds, 7);
  EXPECT_EQ(audio.GroupVolume(AudioGroup::Sounds), 1.0f) << "clamped";
}

TEST_F(AudioTest, ClipPlaysForItsLengthThenStops) {
  source->SetClip(twoSeconds);
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(source->time(), 0.0f);
  // Seven quarters make 1.75 s, one frame short of the end. The eighth reaches 2.0 exactly, where
  // the source stops, its time returns to 0 and the backend is told to stop.
  Frames(7);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(source->time(), 1.75f);
  Frames(1);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(source->time(), 0.0f);
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"start voice 100% #1", "stop #1"}));
}

TEST_F(AudioTest, PauseHoldsThePositionAndResumeContinues) {
  source->SetClip(twoSeconds);
  source->Play();
  Frames(2);
  source->Pause();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_TRUE(source->isPaused());
  // Five seconds, longer than the whole clip, so a clock that ran on during the pause would show.
  Frames(20);
  EXPECT_EQ(source->time(), 0.5f);
  EXPECT_FALSE(source->isPlaying());

  source->UnPause();
  EXPECT_TRUE(source->isPlaying());
  // From the held 0.5 s, five frames lead to 1.75 and the sixth ends the clip.
  Frames(5);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(source->time(), 1.75f);
  Frames(1);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"start voice 100% #1", "pause #1", "resume #1", "stop #1"}));
}

TEST_F(AudioTest, TurningAwayMutesOnceAndTheClipsClockRunsOn) {
  AudioSystem& audio = world.Get<AudioSystem>();
  source->SetClip(twoSeconds);
  source->Play();
  Frames(2);
  world.SetApplicationFocus(false);
  world.SetApplicationFocus(false);  // minimised after the focus went: still one change
  EXPECT_TRUE(audio.IsMuted());
  Frames(2);
  // Muted is not paused: the voice plays on unheard, so it ends when it would have.
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(source->time(), 1.0f);
  world.SetApplicationFocus(true);
  EXPECT_FALSE(audio.IsMuted());
  // Two frames before the mute, two during it and these four make the full 2.0 s.
  Frames(4);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"start voice 100% #1", "mute", "unmute", "stop #1"}));
}

TEST_F(AudioTest, StopEndsAtOnceAndPlayStartsOver) {
  source->SetClip(twoSeconds);
  source->Play();
  Frames(3);
  source->Stop();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(source->time(), 0.0f);
  // Pausing and resuming a stopped source leaves no line in the recorded calls below.
  source->Pause();
  source->UnPause();  // nothing to pause or resume
  EXPECT_FALSE(source->isPlaying());

  source->Play();
  Frames(2);
  // Playing again while the clip sounds first stops the old voice, hence "stop #2" before "start
  // #3".
  source->Play();  // from the beginning again
  EXPECT_EQ(source->time(), 0.0f);
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"start voice 100% #1", "stop #1", "start voice 100% #2", "stop #2",
                                                   "start voice 100% #3"}));
}

TEST_F(AudioTest, LoopNeverStops) {
  AudioClipPtr music = AudioClip::CreateSilent("background", 0.75f);
  source->SetClip(music);
  source->SetLoop(true);
  source->Play();
  // 41 quarters are 13 full rounds of 0.75 s, 9.75 s in all, and 0.5 s of the next. The backend
  // hears a single looping start; the later rounds are counted on the engine's side without
  // further calls.
  Frames(41);  // 10.25 s
  EXPECT_TRUE(source->isPlaying());
  EXPECT_FLOAT_EQ(source->time(), 0.5f);  // 10.25 mod 0.75
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"start background loop 100% #1"}));
}

TEST_F(AudioTest, LoopSwitchedOnWhilePlayingKeepsSounding) {
  source->SetClip(twoSeconds);
  source->Play();
  // The voice was started without a loop, and switching it on now makes no call. At 2.0 s the
  // engine stops that voice and starts a looping one, and the ninth frame stands 0.25 s into the
  // new round.
  source->SetLoop(true);
  Frames(9);  // past the end once
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(source->time(), 0.25f);
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"start voice 100% #1", "stop #1", "start voice loop 100% #2"}));

  // Voice #2 was started as a loop, yet the source still ends when its clock reaches the clip's
  // length.
  source->SetLoop(false);
  Frames(7);  // to 2.0: the end of this round
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioTest, AudioIgnoresTheTimeScale) {
  // With a time scale of zero scaled time stands still, so the clip can end only if audio runs on
  // unscaled time.
  world.time.timeScale = 0;
  source->SetClip(twoSeconds);
  source->Play();
  Frames(8);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioTest, OneShotsOverlapAndDoNotCountAsPlaying) {
  source->SetVolume(0.8f);
  source->PlayOneShot(sting, 1.0f);
  source->PlayOneShot(sting, 0.5f);
  EXPECT_FALSE(source->isPlaying()) << "one-shots are not the source's clip";
  EXPECT_EQ(source->OneShotCount(), 2);
  Frames(1);
  // The third starts a frame after the others and so ends a frame later, at 0.75 s. The scales
  // multiply the source's 0.8: 80%, 40% and 20%.
  source->PlayOneShot(sting, 0.25f);
  EXPECT_EQ(source->OneShotCount(), 3);
  Frames(1);  // the first two end at 0.5 s
  EXPECT_EQ(source->OneShotCount(), 1);
  Frames(1);
  EXPECT_EQ(source->OneShotCount(), 0);
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"start badumz 80% #1", "start badumz 40% #2", "start badumz 20% #3",
                                                   "stop #1", "stop #2", "stop #3"}));
}

TEST_F(AudioTest, OneShotLeavesTheMainClipAlone) {
  source->SetClip(twoSeconds);
  source->Play();
  Frames(1);
  source->PlayOneShot(sting);
  // Two frames end the half-second sting, while the clip has run all three and stands at 0.75 s.
  Frames(2);
  EXPECT_EQ(source->OneShotCount(), 0);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(source->time(), 0.75f);
}

TEST_F(AudioTest, PauseAndStopReachTheOneShots) {
  source->SetClip(twoSeconds);
  source->Play();
  source->PlayOneShot(sting);
  source->Pause();
  // 2.5 s would outlast the sting five times over if its clock did not stand still.
  Frames(10);
  EXPECT_EQ(source->OneShotCount(), 1) << "a paused one-shot holds its place";
  source->UnPause();
  source->Stop();
  EXPECT_EQ(source->OneShotCount(), 0);
  // Each change goes to the clip's voice first and then to the one-shot's.
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"start voice 100% #1", "start badumz 100% #2", "pause #1",
                                                   "pause #2", "resume #1", "resume #2", "stop #1", "stop #2"}));
}

TEST_F(AudioTest, VolumeChangesReachWhatPlays) {
  source->SetClip(twoSeconds);
  source->Play();
  source->PlayOneShot(sting, 0.5f);
  // Drops the two starts so that the next look holds volume changes alone.
  TakeCalls();
  source->SetVolume(0.5f);
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"volume 50% #1", "volume 25% #2"}));
  // Above full volume the source is held at 1.
  source->SetVolume(3.0f);
  EXPECT_EQ(source->volume(), 1.0f);
}

TEST_F(AudioTest, ChangingTheClipStopsTheOldOne) {
  source->SetClip(twoSeconds);
  source->Play();
  // A new clip ends the old one's voice but does not start by itself.
  source->SetClip(sting);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"start voice 100% #1", "stop #1"}));
}

TEST_F(AudioTest, DisablingOrDestroyingTheSourceStopsIt) {
  source->SetClip(twoSeconds);
  source->Play();
  source->SetEnabled(false);
  EXPECT_FALSE(source->isPlaying());
  // Enabling the source again does not bring the clip back: the Play below opens voice #2.
  source->SetEnabled(true);

  source->Play();
  source->PlayOneShot(sting);
  TakeCalls();
  // Destroying the object must also silence its sources; both the clip's voice and the one-shot's
  // are stopped by the end of the next frame.
  world.Destroy(source->gameObject());
  Frames(1);
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"stop #2", "stop #3"}));
  Frames(10);  // the system no longer walks the destroyed source
}

TEST_F(AudioTest, CallersMistakesAreReported) {
  source->Play();  // no clip
  source->PlayOneShot(nullptr);
  source->SetClip(twoSeconds);
  source->SetEnabled(false);
  source->Play();
  EXPECT_FALSE(source->isPlaying());
  // One error for playing without a clip, one for the null one-shot and one for playing while
  // disabled; the backend hears of none of them.
  EXPECT_EQ(log.errors.size(), 3u);
  EXPECT_TRUE(TakeCalls().empty());
}

TEST(AudioClipTest, SilentClipHasItsLength) {
  AudioClipPtr clip = AudioClip::CreateSilent("pause", 1.5f);
  EXPECT_EQ(clip->name(), "pause");
  EXPECT_EQ(clip->length(), 1.5f);
  EXPECT_FALSE(clip->HasSamples());
  // A negative length is raised to zero.
  EXPECT_EQ(AudioClip::CreateSilent("negative", -1)->length(), 0.0f);
}

// ---- through SDL_mixer ---------------------------------------------------------------------

// A mono 16-bit WAV of `frames` samples at `rate`.
void WriteWav(const fs::path& path, int rate, int frames) {
  // Puts out the low byte first, as WAV wants it, whatever the byte order of the machine.
  auto u32 = [](std::ofstream& out, std::uint32_t value) {
    for (int byte = 0; byte < 4; ++byte) out.put(static_cast<char>((value >> (8 * byte)) & 0xff));
  };
  auto u16 = [](std::ofstream& out, std::uint16_t value) {
    out.put(static_cast<char>(value & 0xff));
    out.put(static_cast<char>(value >> 8));
  };
  std::ofstream out(path, std::ios::binary);
  std::uint32_t dataBytes = static_cast<std::uint32_t>(frames) * 2;
  out.write("RIFF", 4);
  // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of the format chunk with its
  // header, and 8 of the data chunk's header make 36, then the samples.
  u32(out, 36 + dataBytes);
  out.write("WAVEfmt ", 8);
  // The format chunk's length, which the fields from here to the bits per sample must fill
  // exactly.
  u32(out, 16);
  u16(out, 1);  // PCM
  u16(out, 1);  // mono
  u32(out, static_cast<std::uint32_t>(rate));
  // Bytes per second: one channel of two bytes per sample. The next two fields are the bytes per
  // sample frame and the bits per sample.
  u32(out, static_cast<std::uint32_t>(rate) * 2);
  u16(out, 2);
  u16(out, 16);
  out.write("data", 4);
  u32(out, dataBytes);
  // A sawtooth of 50 steps; its peak of 49 x 600 = 29400 fits a signed 16-bit sample.
  for (int frame = 0; frame < frames; ++frame) u16(out, static_cast<std::uint16_t>((frame % 50) * 600));
}

class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The final 0 leaves a driver already set in the environment in force.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string pattern = (fs::temp_directory_path() / "bq-audio-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so the folder's name is read from pattern
    // afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    WriteWav(folder / "whoosh.wav", 22050, 33075);  // 1.5 s
    // The unnamed stream closes at the end of the statement, so the text is on disk before a test
    // tries to load it.
    std::ofstream(folder / "noise.wav") << "this is not a sound";
  }
  void TearDown() override { fs::remove_all(folder); }

  LogLines log;
  fs::path folder;
};

TEST_F(MixerTest, ClipsDecodeWithTheirLengthWithoutSound) {
  World world;
  // Clips are still decoded in silent mode; the engine's clock alone then times them.
  world.AddSystem(std::make_unique<AudioSystem>(world, AudioOptions{.silent = true}));
  EXPECT_FALSE(world.Get<AudioSystem>().MakesSound());

  Result<AudioClipPtr> clip = AudioClip::Load(folder / "whoosh.wav");
  ASSERT_TRUE(clip) << clip.ErrorMessage();
  EXPECT_EQ(clip.Value()->name(), "whoosh");
  EXPECT_TRUE(clip.Value()->HasSamples());
  EXPECT_NEAR(clip.Value()->length(), 1.5, 0.001);

  AudioSource& source = world.CreateObject("jokes").AddComponent<AudioSource>();
  source.SetClip(clip.Value());
  source.Play();
  // Five frames make 1.25 s and the sixth reaches the clip's 1.5 s.
  RunFrames(world, 5, QUARTER);
  EXPECT_TRUE(source.isPlaying());
  RunFrames(world, 1, QUARTER);
  EXPECT_FALSE(source.isPlaying());

  EXPECT_FALSE(AudioClip::Load(folder / "missing.wav"));
  EXPECT_FALSE(AudioClip::Load(folder / "noise.wav"));
}

TEST_F(MixerTest, DeviceBackendPlaysWithTheSameTiming) {
  // Declared before the world, and locals are destroyed in reverse order, so this last reference
  // goes after the world.
  AudioClipPtr outlivesTheDevice;  // freed after the world has closed the device
  World world;
  world.AddSystem(std::make_unique<AudioSystem>(world, AudioOptions{.silent = false}));
  ASSERT_TRUE(world.Get<AudioSystem>().MakesSound()) << "the dummy driver should open";
  EXPECT_TRUE(log.errors.empty());

  Result<AudioClipPtr> clip = AudioClip::Load(folder / "whoosh.wav");
  ASSERT_TRUE(clip) << clip.ErrorMessage();
  EXPECT_NEAR(clip.Value()->length(), 1.5, 0.001);
  outlivesTheDevice = clip.Value();
  AudioSource& source = world.CreateObject("sound").AddComponent<AudioSource>();
  source.SetClip(clip.Value());
  source.Play();
  source.PlayOneShot(clip.Value(), 0.5f);
  source.Pause();
  // These two frames must not count: with them the five below would come to 1.75 s, past the
  // clip's 1.5 s.
  RunFrames(world, 2, QUARTER);
  source.UnPause();
  RunFrames(world, 5, QUARTER);
  EXPECT_TRUE(source.isPlaying());
  RunFrames(world, 1, QUARTER);
  EXPECT_FALSE(source.isPlaying());
  EXPECT_EQ(source.OneShotCount(), 0);
}

}  // namespace
}  // namespace bq

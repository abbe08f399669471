// Recording a run's input and playing it back: a player's mouse, twist and keys, recorded over
// frames of uneven length, give the same touches and controls frame by frame when the steps are
// played into a fresh world; the replay file keeps every field, refuses foreign or broken files,
// and the store keeps only the newest replays.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "TestWorld.h"
#include "engine/EngineSystem.h"
#include "engine/World.h"
#include "engine/graphics/Input.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/Gzip.h"
#include "engine/runner/InputRecorder.h"
#include "engine/runner/Replay.h"
#include "engine/runner/ScriptPlayer.h"

namespace bq {
namespace {

namespace fs = std::filesystem;

// What the game reads from Input in one frame, as text to compare.
std::string FrameInput(const Input& input) {
  // Touch positions and deltas are rounded to four decimals, so differences smaller than that do
  // not count as a mismatch, while the move axes are printed in full. Navigation is compared by
  // its number of entries only, and pressed keys in the order Input lists them.
  std::string out;
  for (const Touch& touch : input.touches()) {
    out += fmt::format("finger {} {} ({:.4f}, {:.4f}) d({:.4f}, {:.4f}); ", touch.fingerId, TouchPhaseName(touch.phase),
                       touch.position.x, touch.position.y, touch.deltaPosition.x, touch.deltaPosition.y);
  }
  const Controls& controls = input.controls();
  out +=
      fmt::format("move ({}, {}) turn {} confirm {} back {} navigate {} pads {} keys", controls.move.x, controls.move.y,
                  controls.turn, controls.confirm, controls.back, controls.navigate.size(), input.GamepadCount());
  for (int key : input.KeysPressed()) out += fmt::format(" {}", key);
  return out;
}

SDL_Event MouseButton(Uint32 type, Uint8 button, int x, int y) {
  SDL_Event event{};
  event.type = type;
  event.button.button = button;
  event.button.x = x;
  event.button.y = y;
  return event;
}

// SDL reports both the absolute position and the movement since the last event; callers must keep
// xrel in step with the x values they pass.
SDL_Event MouseMotion(int x, int y, int xrel) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.x = x;
  event.motion.y = y;
  event.motion.xrel = xrel;
  return event;
}

SDL_Event Key(SDL_Keycode key, bool down) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.keysym.sym = key;
  return event;
}

TEST(InputRecording, PlayedBackStepsGiveTheSameInputFrameByFrame) {
  // Frames of uneven length, as a window gives them, and a player's events between them.
  std::vector<float> frames;
  // events[n] holds what is fed to Input just before frame n runs; most frames have an empty list.
  std::vector<std::vector<SDL_Event>> events;
  for (int frame = 0; frame < 90; ++frame) {
    // A steady stretch at the end, which the recording keeps as one run.
    float seconds = frame % 3 == 0 ? 0.021f : 0.0137f + 0.0004f * static_cast<float>(frame % 5);
    // Frame 6 lasts 0.021 s, and frame 7 lasts 0.0137 + 0.0004 * 2 = 0.0145 s. The last eight, 82
    // to 89, all have the length test::FRAME.
    frames.push_back(frame >= 82 ? test::FRAME : seconds);
    events.emplace_back();
  }
  events[5] = {MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 270, 300)};
  // The pointer moves 3 pixels right and 1 down a frame, from (288, 306) in frame 6 to (327, 319)
  // in frame 19; xrel is the same 3 pixels.
  for (int frame = 6; frame < 20; ++frame) events[frame] = {MouseMotion(270 + 3 * frame, 300 + frame, 3)};
  // A twist with the right button while the left is held, then both let go.
  events[22] = {MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 330, 320)};
  // The twist goes from x = 335 in frame 23 to x = 365 in frame 29, the place where the right
  // button is then let go.
  for (int frame = 23; frame < 30; ++frame) events[frame] = {MouseMotion(330 + 5 * (frame - 22), 320, 5)};
  events[31] = {MouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 365, 320)};
  events[33] = {MouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 330, 320)};
  // A key held for a while, a tap, and two keys held over each other.
  events[40] = {Key(SDLK_LEFT, true)};
  events[55] = {Key(SDLK_LEFT, false)};
  // Down and up arrive before the same frame, so the recording has to keep a press that is already
  // over when the frame runs.
  events[60] = {Key(SDLK_SPACE, true), Key(SDLK_SPACE, false)};
  // Q is held from frame 65 to 75 and Right from 68 to 80, so the two overlap and are let go in
  // the order they were pressed.
  events[65] = {Key(SDLK_q, true)};
  events[68] = {Key(SDLK_RIGHT, true)};
  events[75] = {Key(SDLK_q, false)};
  events[80] = {Key(SDLK_RIGHT, false)};

  World recorded;
  Input& recordedInput = recorded.AddSystem(std::make_unique<Input>(recorded));
  InputRecorder& recorder = recorded.AddSystem(std::make_unique<InputRecorder>(recorded));
  std::vector<std::string> seen;
  for (std::size_t frame = 0; frame < frames.size(); ++frame) {
    // Events go in before the frame runs, the same place player.Advance() has in the playback loop
    // below. Both loops must keep this order, or the input would show up a frame apart.
    for (const SDL_Event& event : events[frame]) recordedInput.HandleEvent(event);
    recorded.Frame(frames[frame]);
    seen.push_back(FrameInput(recordedInput));
  }
  // Frames() gives runs of a length and a count, so {0.016, 3} would become three entries of
  // 0.016. The unrolled list is compared exactly, which means lengths that are merely close must
  // not be merged into one run.
  std::vector<float> recordedFrames;
  for (auto [seconds, count] : recorder.Frames()) recordedFrames.insert(recordedFrames.end(), count, seconds);
  EXPECT_EQ(recordedFrames, frames);

  // The steps go through text and the script parser, not straight to the player, so this also
  // checks that the recorder writes steps the parser accepts and that the numbers survive being
  // printed.
  auto steps = ParseScript(recorder.Steps().dump());
  ASSERT_TRUE(steps) << steps.ErrorMessage();
  World played;
  Input& playedInput = played.AddSystem(std::make_unique<Input>(played));
  // The player takes the list over by move, so steps must not be read after this.
  ScriptPlayer player(played, std::move(steps.Value()));
  int touchFrames = 0;
  for (std::size_t frame = 0; frame < frames.size(); ++frame) {
    player.Advance();
    played.Frame(frames[frame]);
    const std::string input = FrameInput(playedInput);
    EXPECT_EQ(input, seen[frame]) << "frame " << frame;
    // Two runs without any touches would also match frame by frame, so frames with touches are
    // counted. The left button is down from frame 5 until frame 33, which leaves room above the 25
    // asked for.
    touchFrames += playedInput.touchCount() > 0 ? 1 : 0;
  }
  EXPECT_GT(touchFrames, 25) << "the drag and the twist were played";
}

// Hears the window's attention come and go, as the game's pause does.
class FocusLog : public EngineSystem {
 public:
  explicit FocusLog(World& world) : world_(world) {}
  // The frame number is part of the text, as in "lost@45 gained@57 ", so a focus change played
  // back even one frame early or late makes the two logs differ.
  void OnApplicationFocus(bool focused) override {
    changes += fmt::format("{}@{} ", focused ? "gained" : "lost", world_.time.frameCount);
  }
  std::string changes;

 private:
  World& world_;
};

TEST(InputRecording, APadAndTheWindowsFocusArePlayedBackAsTheyCame) {
  // A player on a pad: buttons held and tapped, the stick pushed from one place straight to
  // another and let go, the window left and come back to, a button still held when the pad is
  // unplugged, and a button held to the end of the run on a pad plugged in again.
  const char* script = R"([
    {"t": 0.1, "pad": "attach"},
    {"t": 0.2, "pad": "a", "seconds": 0.2},
    {"t": 0.3, "pad": "stick", "stick": [-1, 0], "seconds": 0.2},
    {"t": 0.5, "pad": "stick", "stick": [0.5, 0.75], "seconds": 0.3},
    {"t": 0.6, "pad": "leftshoulder"},
    {"t": 0.7, "focus": "lost"},
    {"t": 0.9, "focus": "gained"},
    {"t": 0.95, "pad": "dpdown", "seconds": 0.1},
    {"t": 1.0, "pad": "b", "seconds": 1.0},
    {"t": 1.2, "pad": "detach"},
    {"t": 1.3, "pad": "attach"},
    {"t": 1.4, "pad": "rightshoulder", "seconds": 5}
  ])";
  // The hundred frames are 34 of 0.021 s and 66 of 0.0137 s, about 1.62 s in all. That is past the
  // last step at 1.4 s but well short of the end of its 5 s hold, so the shoulder button is never
  // let go during the run.
  std::vector<float> frames;
  for (int frame = 0; frame < 100; ++frame) frames.push_back(frame % 3 == 0 ? 0.021f : 0.0137f);

  // These outlive the block below, which holds the whole recording side: the first world and its
  // player are gone before the second world is built.
  std::vector<std::string> seen;
  std::string recordedFocus;
  nlohmann::json recordedSteps;
  {
    auto steps = ParseScript(script);
    ASSERT_TRUE(steps) << steps.ErrorMessage();
    World recorded;
    Input& input = recorded.AddSystem(std::make_unique<Input>(recorded));
    InputRecorder& recorder = recorded.AddSystem(std::make_unique<InputRecorder>(recorded));
    FocusLog& focus = recorded.AddSystem(std::make_unique<FocusLog>(recorded));
    ScriptPlayer player(recorded, std::move(steps.Value()));
    bool pushedLeft = false;
    for (float seconds : frames) {
      player.Advance();
      recorded.Frame(seconds);
      seen.push_back(FrameInput(input));
      // The stick is fully left for only part of the run, so one frame that shows it is enough.
      // Without this check a pad that never reached Input would give two equally empty runs, and
      // the comparison would pass.
      pushedLeft |= input.controls().move.x < -0.99f;
    }
    ASSERT_TRUE(pushedLeft) << "the scripted pad reached the game";
    // The log and the steps are copied out here because focus and recorder belong to the world
    // that ends with this block.
    recordedFocus = focus.changes;
    recordedSteps = recorder.Steps();
  }
  // Guards the last comparison of the test: two empty logs would be equal as well.
  EXPECT_FALSE(recordedFocus.empty());

  auto steps = ParseScript(recordedSteps.dump());
  ASSERT_TRUE(steps) << steps.ErrorMessage() << "\n" << recordedSteps.dump();
  World played;
  Input& input = played.AddSystem(std::make_unique<Input>(played));
  FocusLog& focus = played.AddSystem(std::make_unique<FocusLog>(played));
  ScriptPlayer player(played, std::move(steps.Value()));
  for (std::size_t frame = 0; frame < frames.size(); ++frame) {
    player.Advance();
    played.Frame(frames[frame]);
    // The recorded steps are printed on a mismatch, since the script above is only what the
    // recording was made from, not what is being played here.
    EXPECT_EQ(FrameInput(input), seen[frame]) << "frame " << frame << "\n" << recordedSteps.dump();
  }
  EXPECT_EQ(focus.changes, recordedFocus);
}

// Only the seed varies, so a test can tell replays apart by it after loading. The settings are
// JSON held as a string, not as an object, and the runs of 300 and 1 frames add up to the 301 that
// FrameCount must give.
Replay SampleReplay(std::uint64_t seed) {
  Replay replay;
  replay.gameVersion = "1.0.0";
  replay.seed = seed;
  replay.startScene = 1;
  replay.frames = {{1.0f / 60.0f, 300}, {0.0213f, 1}};
  replay.language = "fr";
  replay.mode = "TwoPlayer";
  replay.date = "2026-12-25T21:40:00Z";
  replay.result = {{"winner", "player1"}, {"player1Score", 1}, {"player2Score", 0}};
  replay.settings = R"({"language_setting_key": "fr"})";
  replay.switches = {"withAds=false", "ads.initDelay=2"};
  replay.steps = nlohmann::json::parse(R"([{"t": 0.5, "press": "PrepareGame2PlayerMode"},
    {"t": 1.25, "touch": "began", "id": 0, "screen": [270.25, 400.5]}])");
  replay.finalState = {{"dump", "replay"}, {"gameState", "GameOver"}};
  return replay;
}

TEST(ReplayFile, KeepsEveryFieldExactly) {
  // The seed is 2^64 - 59: too big for a signed 64-bit integer and not exact as a double, so it
  // comes back right only if it stays an unsigned 64-bit number all the way.
  const Replay written = SampleReplay(18446744073709551557ull);
  auto read = ParseReplay(ReplayToJson(written));
  ASSERT_TRUE(read) << read.ErrorMessage();
  const Replay& replay = read.Value();
  EXPECT_EQ(replay.seed, written.seed);
  EXPECT_EQ(replay.startScene, 1);
  EXPECT_EQ(replay.frames, written.frames) << "frame lengths come back to the bit";
  EXPECT_EQ(replay.FrameCount(), 301);
  EXPECT_EQ(replay.gameVersion, "1.0.0");
  EXPECT_EQ(replay.language, "fr");
  EXPECT_EQ(replay.mode, "TwoPlayer");
  EXPECT_EQ(replay.date, written.date);
  EXPECT_EQ(replay.result, written.result);
  EXPECT_EQ(replay.settings, written.settings);
  EXPECT_EQ(replay.switches, written.switches);
  EXPECT_EQ(replay.steps, written.steps);
  EXPECT_EQ(replay.finalState, written.finalState);
  // The stored steps are raw JSON; ReplaySteps turns them into script steps. The touch is at index
  // 1, and std::get throws if that step is of another kind.
  auto steps = ReplaySteps(replay);
  ASSERT_TRUE(steps) << steps.ErrorMessage();
  ASSERT_EQ(steps.Value().size(), 2u);
  EXPECT_FLOAT_EQ(std::get<TouchStep>(steps.Value()[1].action).point.value.x, 270.25f);
}

TEST(ReplayFile, RefusesWhatIsNotAReplayOfThisGame) {
  nlohmann::json good = nlohmann::json::parse(ReplayToJson(SampleReplay(7)));
  // Makes a copy of the good replay with one field changed, so each refusal can come from that
  // field alone. A null value removes the key instead of storing null, which is how the missing
  // seed is made.
  auto with = [&](const char* key, nlohmann::json value) {
    nlohmann::json changed = good;
    if (value.is_null()) {
      changed.erase(key);
    } else {
      changed[key] = std::move(value);
    }
    return changed.dump();
  };
  struct Case {
    std::string text;
    const char* expected;
  };
  // The two "out of range" rows are a run of zero frames and a run of frames five seconds long. In
  // the "step 1" row the first step is valid, so the bad step must be found when the replay is
  // parsed, not only when it is played, and be named by its zero-based index.
  const Case cases[] = {
      {"not json at all", "not JSON"},
      {R"([{"t": 0.5, "press": "PrepareGame2PlayerMode"}])", "not a replay"},  // a script, not a replay
      {with("format", "other-game"), "not a replay"},
      {with("formatVersion", 99), "replay format 99"},
      {with("seed", -4), "'seed'"},
      {with("seed", nullptr), "'seed' is missing"},
      {with("startScene", -1), "'startScene'"},
      {with("frames", nlohmann::json::array()), "'frames'"},
      {with("frames", nlohmann::json::parse("[[0.016, 0]]")), "out of range"},
      {with("frames", nlohmann::json::parse("[[5, 10]]")), "out of range"},
      {with("steps", nlohmann::json::parse(R"([{"t": 1, "press": "A"}, {"t": 2, "jump": true}])")), "step 1"},
      {with("final", "GameOver"), "'final'"},
      {with("switches", nlohmann::json::parse("[1, 2]")), "'switches'"},
  };
  // Only a part of each message is compared, so its wording may change as long as the telling
  // words stay.
  for (const Case& c : cases) {
    auto replay = ParseReplay(c.text);
    ASSERT_FALSE(replay) << c.text;
    EXPECT_NE(replay.ErrorMessage().find(c.expected), std::string::npos) << c.text << " -> " << replay.ErrorMessage();
  }
}

class ReplayStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests that run at the same time out of each other's
    // folders. It is emptied first because an earlier process with the same id may have left
    // files, and it is not created here: a test that writes into it directly has to see that it
    // exists.
    folder = fs::temp_directory_path() / ("binquake-replays-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
  }
  void TearDown() override { fs::remove_all(folder); }
  fs::path folder;
};

TEST_F(ReplayStoreTest, KeepsTheNewestAndRemovesTheOldest) {
  ReplayStore store(folder / "replays");
  // Three more replays than the store keeps are written, so seeds 1, 2 and 3 have to go. Each new
  // file must still exist right after Keep, so the clearing out may not take the replay just
  // written.
  for (std::uint64_t seed = 1; seed <= ReplayStore::KEPT_REPLAYS + 3; ++seed) {
    auto kept = store.Keep(SampleReplay(seed));
    ASSERT_TRUE(kept) << kept.ErrorMessage();
    EXPECT_TRUE(fs::exists(kept.Value()));
  }
  // Files the store did not write are none of its business.
  std::ofstream(folder / "replays" / "notes.txt") << "mine";
  std::vector<fs::path> files = store.Files();
  ASSERT_EQ(files.size(), ReplayStore::KEPT_REPLAYS);
  // The survivors start at seed 4 and rise by one a file. All samples carry the same date and are
  // written in quick succession, so the order Files() gives cannot come from that field alone.
  std::uint64_t expected = 4;
  for (const fs::path& file : files) {
    auto replay = LoadReplay(file);
    ASSERT_TRUE(replay) << replay.ErrorMessage();
    EXPECT_EQ(replay.Value().seed, expected++) << "oldest first, the three oldest gone";
    EXPECT_LT(fs::file_size(file), 4096u) << "a replay stays small";
  }
  EXPECT_TRUE(fs::exists(folder / "replays" / "notes.txt"));
  // The entries are read from the folder itself because Files() lists only replays and would not
  // show a leftover.
  for (const auto& entry : fs::directory_iterator(folder / "replays")) {
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << "no temporary file left behind";
  }
}

// The store writes compressed files; a plain JSON replay of an earlier version still loads, and a
// compressed file that is cut short is an error, not a half replay.
TEST_F(ReplayStoreTest, KeepsCompressedFilesAndStillReadsPlainOnes) {
  ReplayStore store(folder / "replays");
  Replay big = SampleReplay(11);
  // A drag's worth of touches: the steps are what grows with the length of a run.
  for (int frame = 0; frame < 600; ++frame) {
    // The times run from 2 to about 11.98 s, after the sample's own last step at 1.25 s, so the
    // list stays sorted by time. The finger goes from (200, 500) to (349.75, 200.5).
    big.steps.push_back({{"t", 2 + frame / 60.0},
                         {"touch", "moved"},
                         {"id", 0},
                         {"screen", {ShortestFloat(200 + frame * 0.25f), ShortestFloat(500 - frame * 0.5f)}}});
  }
  auto kept = store.Keep(big);
  ASSERT_TRUE(kept) << kept.ErrorMessage();
  const std::string plain = ReplayToJson(big);
  EXPECT_LT(fs::file_size(kept.Value()) * 4, plain.size()) << "compressed to under a quarter";
  auto text = ReadReplayText(kept.Value());
  ASSERT_TRUE(text) << text.ErrorMessage();
  // Unpacking must give exactly the text that ReplayToJson makes, byte for byte.
  EXPECT_EQ(text.Value(), plain);

  // The low number in the name makes this file sort before the one just kept, so it is files[0]
  // below. The stream is a temporary that closes at the end of the statement, so the text is on
  // disk before it is read.
  std::ofstream(folder / "replays" / "replay-00000000000000000001-00.json") << ReplayToJson(SampleReplay(5));
  std::vector<fs::path> files = store.Files();
  ASSERT_EQ(files.size(), 2u) << "the plain file is one of the kept replays";
  auto old = LoadReplay(files[0]);
  ASSERT_TRUE(old) << old.ErrorMessage();
  EXPECT_EQ(old.Value().seed, 5u);
  auto loaded = LoadReplay(files[1]);
  ASSERT_TRUE(loaded) << loaded.ErrorMessage();
  EXPECT_EQ(loaded.Value().steps, big.steps);

  auto bytes = ReadWholeFile(kept.Value());
  ASSERT_TRUE(bytes);
  // The cut file lies beside the store's folder, not in it, and keeps the .gz ending. Its first
  // half still begins like a compressed file, so the error has to come from the missing rest.
  const fs::path cut = folder / "cut.json.gz";
  ASSERT_TRUE(WriteFileAtomically(cut, bytes.Value().substr(0, bytes.Value().size() / 2)));
  auto broken = LoadReplay(cut);
  ASSERT_FALSE(broken);
  EXPECT_NE(broken.ErrorMessage().find("cut.json.gz"), std::string::npos) << broken.ErrorMessage();
}

TEST(Gzip, RefusesAStreamThatUnpacksPastItsLimit) {
  // A mebibyte of zeros packs down to very little, the case the limit is for: the packed size says
  // nothing about how much comes out.
  const std::string zeros(1 << 20, '\0');
  const std::string packed = GzipCompress(zeros);
  EXPECT_TRUE(LooksGzipped(packed));
  EXPECT_FALSE(LooksGzipped(zeros));
  // The limit is inclusive: output of exactly 1048576 bytes passes, and with a limit one byte
  // lower the whole result is refused instead of being cut to fit.
  auto whole = GzipDecompress(packed, zeros.size());
  ASSERT_TRUE(whole) << whole.ErrorMessage();
  EXPECT_EQ(whole.Value(), zeros);
  auto capped = GzipDecompress(packed, zeros.size() - 1);
  ASSERT_FALSE(capped);
  EXPECT_NE(capped.ErrorMessage().find("more than"), std::string::npos) << capped.ErrorMessage();
  EXPECT_FALSE(GzipDecompress("not gzip at all", 1000));
}

TEST_F(ReplayStoreTest, AFileThatCannotBeReadIsNamedInTheError) {
  // SetUp leaves the folder missing, so here neither the file nor its folder exists.
  auto missing = LoadReplay(folder / "gone.json");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.ErrorMessage().find((folder / "gone.json").string()), std::string::npos) << missing.ErrorMessage();

  // An ofstream does not create folders, so without this the file would silently not be written
  // and the test would only repeat the missing-file case.
  fs::create_directories(folder);
  // The closing brace is left out on purpose: the header fields are right, but the text is not
  // complete JSON.
  std::ofstream(folder / "broken.json") << R"({"format": "binquake-replay", "formatVersion": 1)";
  auto broken = LoadReplay(folder / "broken.json");
  ASSERT_FALSE(broken);
  EXPECT_NE(broken.ErrorMessage().find("broken.json"), std::string::npos) << broken.ErrorMessage();
}

}  // namespace
}  // namespace bq

// Replays of the program: a scripted local match leaves a replay in the data folder, and
// `--headless --replay FILE` plays it again to the very state the match ended in; a replay that
// does not end as recorded, a broken or foreign file, and --replay beside --script are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <webp/demux.h>
#include <nlohmann/json.hpp>

#include "e2e/support/GameProcess.h"
#include "engine/runner/Replay.h"

namespace bq {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A kept replay's JSON (the files are compressed).
std::string ReadFile(const fs::path& path) {
  auto text = ReadReplayText(path);
  EXPECT_TRUE(text) << text.ErrorMessage();
  return text ? text.Value() : std::string();
}

// Two players: four pieces in turn, the last beside the bin, so player 2 loses.
const char* TWO_PLAYER_MATCH = R"([
  {"t": 0.5, "press": "PrepareGame2PlayerMode"},
  {"t": 1.3, "drag": {"id": 0, "from": [0, 2.9], "to": [-0.3, 1.2], "seconds": 0.4}},
  {"t": 2.0, "twist": {"degrees": 40, "seconds": 0.3}},
  {"t": 6.0, "press": "ContineuNextPlayer"},
  {"t": 6.9, "drag": {"id": 0, "from": [0, 2.9], "to": [0.35, 1.3], "seconds": 0.5}},
  {"t": 11.0, "press": "ContineuNextPlayer"},
  {"t": 11.9, "drag": {"id": 0, "from": [0, 2.9], "to": [0.1, 1.6], "seconds": 0.4}},
  {"t": 12.5, "twist": {"degrees": -70, "seconds": 0.4}},
  {"t": 16.0, "press": "ContineuNextPlayer"},
  {"t": 16.9, "drag": {"id": 0, "from": [0, 2.9], "to": [2.2, 1.5], "seconds": 0.4}},
  {"t": 21.0, "quit": true}
])";

// One player: the computer places its pieces between the player's, whose third goes beside
// the bin.
const char* ONE_PLAYER_MATCH = R"([
  {"t": 0.5, "press": "PrepareGame1PlayerMode"},
  {"t": 1.3, "drag": {"id": 0, "from": [0, 2.9], "to": [0, 1.2], "seconds": 0.4}},
  {"t": 20.1, "press": "ContineuNextPlayer"},
  {"t": 21.0, "drag": {"id": 0, "from": [0, 2.9], "to": [-0.4, 1.5], "seconds": 0.4}},
  {"t": 21.6, "twist": {"degrees": 55, "seconds": 0.3}},
  {"t": 40.1, "press": "ContineuNextPlayer"},
  {"t": 41.0, "key": "Right", "seconds": 0.3},
  {"t": 41.5, "drag": {"id": 0, "from": [0, 2.9], "to": [2.2, 1.5], "seconds": 0.4}},
  {"t": 45.0, "quit": true}
])";

// Two players on a game pad; the pad is unplugged and plugged in again, and the window is left
// while the second piece is pushed off the pile (the match pauses, the push stops short) and the
// match resumed.
const char* PAD_MATCH = R"([
  {"t": 0.1, "pad": "attach"},
  {"t": 0.3, "pad": "dpdown"},
  {"t": 0.5, "pad": "a"},
  {"t": 1.4, "pad": "stick", "stick": [0, -1], "seconds": 0.5},
  {"t": 2.2, "pad": "leftshoulder", "seconds": 0.3},
  {"t": 2.6, "pad": "a"},
  {"t": 4.8, "pad": "detach"},
  {"t": 4.9, "pad": "attach"},
  {"t": 5.1, "pad": "a"},
  {"t": 6.1, "pad": "stick", "stick": [1, 0], "seconds": 0.8},
  {"t": 6.4, "focus": "lost"},
  {"t": 6.45, "focus": "gained"},
  {"t": 6.5, "press": "ResumeGame"},
  {"t": 7.1, "pad": "a"},
  {"t": 11.0, "quit": true}
])";

class ProgramReplay : public ::testing::Test {
 protected:
  // A scripted match of the program in folder/<run>; the replays it kept.
  std::vector<fs::path> RecordMatch(const std::string& script, const std::string& run) {
    test::GameOptions options;
    options.seed = 7;
    options.realtime = false;
    test::ProgramRun result = test::GameProcess(run, folder.Path() / run).Run(script, options);
    EXPECT_EQ(result.exitStatus, 0) << result.errors;
    std::vector<fs::path> files;
    const fs::path replays = folder.Path() / run / "data" / "replays";
    if (fs::exists(replays)) {
      for (const auto& entry : fs::directory_iterator(replays)) files.push_back(entry.path());
    }
    return files;
  }
  test::ProgramRun Replay(const fs::path& file, std::vector<std::string> extra = {}) {
    std::vector<std::string> arguments = {test::GameProgram(), "--headless", "--replay",
                                          file.string(),       "--log-file", (folder.Path() / "replay.log").string()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return test::RunProgram(arguments);
  }
  test::TestFolder folder{"program-replay"};
};

TEST_F(ProgramReplay, ARecordedMatchReplaysToTheSameFinalState) {
  struct Case {
    const char* name;
    const char* script;
    const char* mode;
    const char* winner;
    const char* gameState;
    std::vector<std::string> keptSteps;  // kinds of step the recording must hold
  };
  const Case cases[] = {{"two", TWO_PLAYER_MATCH, "TwoPlayer", "player1", "GameOver", {"touch", "press"}},
                        {"one", ONE_PLAYER_MATCH, "OnePlayer", "computer", "Lost", {"touch", "key"}},
                        {"pad", PAD_MATCH, "TwoPlayer", "player1", "GameOver", {"pad", "focus", "press"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<fs::path> files = RecordMatch(c.script, c.name);
    ASSERT_EQ(files.size(), 1u) << "one match, one replay";
    const json recorded = json::parse(ReadFile(files[0]));
    EXPECT_EQ(recorded.at("mode"), c.mode);
    EXPECT_EQ(recorded.at("seed"), 7);
    EXPECT_EQ(recorded.at("result").at("winner"), c.winner);
    EXPECT_EQ(recorded.at("final").at("gameState"), c.gameState);
    EXPECT_EQ(recorded.at("final").at("gameMode"), c.mode);
    EXPECT_FALSE(recorded.at("final").at("itemsInScene").empty());
    // The match began with the press at 0.5 s, in the 31st frame of 1/60 s: a viewer's
    // playback starts there, past the home screen.
    EXPECT_EQ(recorded.at("matchStart"), 30);
    EXPECT_TRUE(recorded.at("room").is_null()) << "a local match never went online";
    for (const std::string& kind : c.keptSteps) {
      const json& steps = recorded.at("steps");
      EXPECT_TRUE(std::any_of(steps.begin(), steps.end(), [&](const json& step) { return step.contains(kind); }))
          << "the recording holds the run's " << kind << " input";
    }

    test::ProgramRun replayed = Replay(files[0]);
    ASSERT_EQ(replayed.exitStatus, 0) << replayed.errors;
    json dump = json::parse(replayed.output, nullptr, false);
    ASSERT_FALSE(dump.is_discarded()) << "one dump line: " << replayed.output;
    EXPECT_EQ(dump, recorded.at("final")) << "the replay ends where the match ended";
  }
}

// Two matches in one run, the second after "play again": each is kept, and the second replays
// from the run's start through the first, to its own end.
TEST_F(ProgramReplay, EachMatchOfARunIsKeptAndReplaysToItsOwnEnd) {
  const char* twoMatches = R"([
    {"t": 0.5, "press": "PrepareGame2PlayerMode"},
    {"t": 1.3, "drag": {"id": 0, "from": [0, 2.9], "to": [-0.3, 1.2], "seconds": 0.4}},
    {"t": 6.0, "press": "ContineuNextPlayer"},
    {"t": 6.9, "drag": {"id": 0, "from": [0, 2.9], "to": [2.2, 1.5], "seconds": 0.4}},
    {"t": 11.0, "press": "RestartGameTwoPlayer"},
    {"t": 12.5, "drag": {"id": 0, "from": [0, 2.9], "to": [0.2, 1.3], "seconds": 0.4}},
    {"t": 17.0, "press": "ContineuNextPlayer"},
    {"t": 17.9, "drag": {"id": 0, "from": [0, 2.9], "to": [-2.2, 1.5], "seconds": 0.4}},
    {"t": 23.0, "quit": true}
  ])";
  std::vector<fs::path> files = RecordMatch(twoMatches, "again");
  ASSERT_EQ(files.size(), 2u);
  std::sort(files.begin(), files.end());
  for (std::size_t index = 0; index < files.size(); ++index) {
    SCOPED_TRACE(files[index].string());
    const json recorded = json::parse(ReadFile(files[index]));
    EXPECT_EQ(recorded.at("result").at("player1Score"), static_cast<int>(index) + 1) << "player 1 wins both";
    test::ProgramRun replayed = Replay(files[index]);
    ASSERT_EQ(replayed.exitStatus, 0) << replayed.errors;
    EXPECT_EQ(json::parse(replayed.output, nullptr, false), recorded.at("final"));
  }
}

TEST_F(ProgramReplay, AReplayThatEndsOtherwiseOrCannotBeReadIsAnError) {
  std::vector<fs::path> files = RecordMatch(TWO_PLAYER_MATCH, "two");
  ASSERT_EQ(files.size(), 1u);
  json replay = json::parse(ReadFile(files[0]));

  // The last drop moved back into the bin: the match no longer ends in that loss.
  json moved = replay;
  for (json& step : moved.at("steps")) {
    if (step.contains("screen") && step.at("t").get<double>() > 16.9) step["screen"][0] = 270;
  }
  const fs::path other = folder.Path() / "other.json";
  std::ofstream(other) << moved.dump();
  test::ProgramRun differs = Replay(other);
  EXPECT_EQ(differs.exitStatus, 1);
  EXPECT_NE(differs.errors.find("other.json ended in another state"), std::string::npos) << differs.errors;
  EXPECT_NE(differs.output.find("\"dump\":\"replay\""), std::string::npos) << "its state is still printed";

  const fs::path broken = folder.Path() / "broken.json";
  std::ofstream(broken) << ReadFile(files[0]).substr(0, 200);
  const fs::path foreign = folder.Path() / "script.json";
  std::ofstream(foreign) << TWO_PLAYER_MATCH;
  json elsewhere = replay;
  elsewhere["startScene"] = 9;
  const fs::path noScene = folder.Path() / "no-scene.json";
  std::ofstream(noScene) << elsewhere.dump();
  for (const fs::path& bad : {broken, foreign, noScene}) {
    test::ProgramRun refused = Replay(bad);
    EXPECT_EQ(refused.exitStatus, 1) << bad;
    EXPECT_NE(refused.errors.find(bad.string()), std::string::npos) << refused.errors;
    EXPECT_EQ(refused.output, "") << "nothing played";
  }

  test::ProgramRun usage = Replay(files[0], {"--script", foreign.string()});
  EXPECT_EQ(usage.exitStatus, 2) << usage.errors;
}

// A replay kept by an older version of the game, whose matches played otherwise (another order of
// pieces): --replay says so and plays nothing, and the replay screen shows the match with a row
// that says so and does not play it.
TEST_F(ProgramReplay, AReplayOfAnOlderVersionIsShownForWhatItIsAndNotPlayed) {
  const fs::path fixture = fs::path(BINQUAKE_TEST_FIXTURES) / "replay-older-version.json";
  test::ProgramRun refused = Replay(fixture);
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_NE(refused.errors.find(fixture.string()), std::string::npos) << refused.errors;
  EXPECT_NE(refused.errors.find("older version of the game (binquake 1.0.0"), std::string::npos) << refused.errors;
  EXPECT_EQ(refused.output, "") << "nothing played";

  const fs::path replays = folder.Path() / "viewer" / "data" / "replays";
  fs::create_directories(replays);
  fs::copy_file(fixture, replays / "replay-00001766255400000000-00.json");
  const char* look = R"([
    {"t": 0.5, "press": "OpenReplays"},
    {"t": 0.8, "dump": "list"},
    {"t": 1.0, "press": "PlayReplay0"},
    {"t": 1.5, "dump": "after"},
    {"t": 1.6, "quit": true}
  ])";
  test::GameOptions options;
  options.realtime = false;
  test::GameProcess viewer("viewer", folder.Path() / "viewer");
  test::ProgramRun watched = viewer.Run(look, options);
  ASSERT_EQ(watched.exitStatus, 0) << watched.errors;
  auto list = viewer.WaitForDump("list", std::chrono::milliseconds(0));
  auto after = viewer.WaitForDump("after", std::chrono::milliseconds(0));
  ASSERT_TRUE(list && after) << watched.output;
  ASSERT_EQ(list->at("replays").at("count"), 1) << "the old match is listed";
  const std::string row = list->at("replays").at("rows").at(0).get<std::string>();
  EXPECT_NE(row.find("2\u00a0players · older version, cannot be played"), std::string::npos) << row;
  EXPECT_EQ(list->at("replays").at("playable").at(0), false);
  EXPECT_EQ(after->at("replays").at("count"), 1) << "its row played nothing: the list is still open";
  EXPECT_EQ(watched.output.find("\"dump\":\"replay\""), std::string::npos);
}

// The replay screen lists the kept match (its date, mode, winner and score), and its row plays
// that replay in place of the run, to the very state the match ended in.
TEST_F(ProgramReplay, TheReplayScreenListsTheKeptMatchAndPlaysItToItsEnd) {
  std::vector<fs::path> files = RecordMatch(TWO_PLAYER_MATCH, "two");
  ASSERT_EQ(files.size(), 1u);
  const json recorded = json::parse(ReadFile(files[0]));
  const char* watch = R"([
    {"t": 0.5, "press": "OpenReplays"},
    {"t": 0.8, "dump": "list"},
    {"t": 1.0, "press": "PlayReplay0"}
  ])";
  test::GameOptions options;
  options.seed = 9;
  options.realtime = false;
  test::ProgramRun watched = test::GameProcess("two", folder.Path() / "two").Run(watch, options);
  ASSERT_EQ(watched.exitStatus, 0) << watched.errors;
  std::optional<json> list;
  std::optional<json> end;
  std::istringstream lines(watched.output);
  for (std::string line; std::getline(lines, line);) {
    json dump = json::parse(line, nullptr, false);
    if (dump.is_discarded() || !dump.contains("dump")) continue;
    if (dump["dump"] == "list") list = dump;
    if (dump["dump"] == "replay") end = dump;
  }
  ASSERT_TRUE(list) << watched.output;
  ASSERT_EQ(list->at("replays").at("count"), 1);
  const std::string row = list->at("replays").at("rows").at(0).get<std::string>();
  EXPECT_NE(row.find("2\u00a0players · Player 1 won 1:0"), std::string::npos) << row;
  EXPECT_NE(row.find(recorded.at("date").get<std::string>().substr(0, 4)), std::string::npos) << "its date: " << row;
  ASSERT_TRUE(end) << "the row's replay was played: " << watched.output;
  EXPECT_EQ(*end, recorded.at("final"));
}

// "Share the fall": the replay's last four seconds, the frame of the loss last, as an animated
// WebP at half the screen's size, small enough to share; the pictures move (the piece falls).
TEST_F(ProgramReplay, TheLastSecondsOfALostMatchBecomeAnAnimatedPicture) {
  std::vector<fs::path> files = RecordMatch(TWO_PLAYER_MATCH, "two");
  ASSERT_EQ(files.size(), 1u);
  const fs::path clip = folder.Path() / "fall.webp";
  test::ProgramRun shared = Replay(files[0], {"--share-fall", clip.string()});
  ASSERT_EQ(shared.exitStatus, 0) << shared.errors;
  ASSERT_TRUE(fs::exists(clip));
  EXPECT_LT(fs::file_size(clip), 2u * 1024 * 1024);

  std::ifstream file(clip, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  WebPData data{bytes.data(), bytes.size()};
  WebPAnimDecoderOptions options;
  WebPAnimDecoderOptionsInit(&options);
  options.color_mode = MODE_RGBA;
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  ASSERT_NE(decoder, nullptr) << "an animated WebP";
  WebPAnimInfo info;
  WebPAnimDecoderGetInfo(decoder, &info);
  EXPECT_EQ(info.canvas_width, 270u);
  EXPECT_EQ(info.canvas_height, 480u);
  std::vector<std::vector<std::uint8_t>> frames;
  int lastTimestamp = 0;
  while (WebPAnimDecoderHasMoreFrames(decoder)) {
    std::uint8_t* pixels = nullptr;
    ASSERT_TRUE(WebPAnimDecoderGetNext(decoder, &pixels, &lastTimestamp));
    frames.emplace_back(pixels, pixels + static_cast<std::size_t>(info.canvas_width) * info.canvas_height * 4);
  }
  WebPAnimDecoderDelete(decoder);
  // Four seconds at twelve frames a second; the frame of the loss repeats the pile's last
  // picture, and the encoder folds a picture that repeats into the one before.
  EXPECT_GE(frames.size(), 47u);
  EXPECT_LE(frames.size(), 48u);
  EXPECT_NEAR(lastTimestamp, 4000, 100);
  ASSERT_FALSE(frames.empty());
  std::size_t changed = 0;
  for (std::size_t index = 0; index < frames.front().size(); index += 4) {
    if (std::abs(frames.front()[index] - frames.back()[index]) > 40) ++changed;
  }
  EXPECT_GT(changed, 500u) << "the first and the last pictures differ: something fell";

  test::ProgramRun alone = test::RunProgram({test::GameProgram(), "--headless", "--share-fall", clip.string()});
  EXPECT_EQ(alone.exitStatus, 2) << "the clip comes from a replay";
}

}  // namespace
}  // namespace bq

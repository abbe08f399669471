// The game program as a test or a person drives it from the shell: the same seed and script
// give the same dumps, a bad script is refused with the failing step's index and status 2, and
// a two-player match leaves its analytics events in the data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "e2e/support/GameProcess.h"

namespace bq {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class ProgramRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("binquake-program-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  // The game run headless with the script in folder/<run>, with extra arguments.
  test::ProgramRun Run(const std::string& script, const std::string& run, std::vector<std::string> extra = {}) {
    test::GameOptions options;
    options.seed = 42;
    options.realtime = false;
    options.withAds = true;
    options.extraArguments = std::move(extra);
    return test::GameProcess(run, folder / run).Run(script, options);
  }
  fs::path folder;
};

const char* MATCH = R"([
  {"t": 0.5, "press": "PrepareGame2PlayerMode"},
  {"t": 1.3, "drag": {"id": 0, "from": [0, 2.9], "to": [-0.3, 1.2], "seconds": 0.4}},
  {"t": 2.0, "twist": {"degrees": 40, "seconds": 0.3}},
  {"t": 4.0, "dump": "first"},
  {"t": 4.1, "press": "ContineuNextPlayer"},
  {"t": 5.0, "drag": {"id": 0, "from": [0, 2.9], "to": [0.35, 1.3], "seconds": 0.5}},
  {"t": 8.0, "dump": "second"},
  {"t": 8.1, "quit": true}
])";

TEST_F(ProgramRunner, TheSameSeedAndScriptGiveIdenticalDumps) {
  const std::string script = MATCH;
  test::ProgramRun first = Run(script, "a");
  test::ProgramRun second = Run(script, "b");
  ASSERT_EQ(first.exitStatus, 0) << first.errors;
  ASSERT_EQ(second.exitStatus, 0) << second.errors;
  EXPECT_NE(first.output.find("\"dump\":\"first\""), std::string::npos);
  EXPECT_NE(first.output.find("\"dump\":\"second\""), std::string::npos);
  EXPECT_EQ(first.output, second.output);
}

TEST_F(ProgramRunner, ABadScriptIsRefusedBeforeTheRunNamingTheStep) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {{"this is not json", "not JSON"},
                        {R"([{"t": 1, "press": "A"}, {"t": 2, "jump": true}])", "step 1"},
                        {R"([{"t": 1, "touch": "began", "id": 0}])", "step 0"}};
  int index = 0;
  for (const Case& c : cases) {
    std::string run = "bad" + std::to_string(index++);
    test::ProgramRun result = Run(c.text, run);
    EXPECT_EQ(result.exitStatus, 2) << c.text;
    EXPECT_NE(result.errors.find(c.expected), std::string::npos) << result.errors;
    EXPECT_EQ(result.output, "") << "nothing ran";
  }
}

// The program as a player at a pad drives it: a pad plugged in by the script starts a two-player
// match, and the home screen's Quit, reached by keys and confirmed, ends the run by itself.
TEST_F(ProgramRunner, APadStartsAMatchAndQuitByKeysEndsTheProgram) {
  const std::string script = R"([
    {"t": 0.1, "pad": "attach"},
    {"t": 0.3, "pad": "dpdown"},
    {"t": 0.5, "pad": "a"},
    {"t": 1.3, "dump": "started"},
    {"t": 1.4, "key": "Escape"},
    {"t": 1.5, "key": "Up"},
    {"t": 1.6, "key": "Return"},
    {"t": 30, "dump": "still-running"}
  ])";
  test::ProgramRun run = Run(script, "pad");
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_NE(run.output.find(R"("gameMode":"TwoPlayer")"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("still-running"), std::string::npos) << "quit before the last step";
  EXPECT_NE(ReadFile(folder / "pad" / "game.log").find("game pad connected"), std::string::npos);
}

TEST_F(ProgramRunner, ABadSettingIsRefused) {
  const std::string script = R"([{"t": 0, "quit": true}])";
  EXPECT_EQ(Run(script, "set", {"--set", "withAds=maybe"}).exitStatus, 2);
  EXPECT_EQ(Run(script, "set2", {"--set", "noequals"}).exitStatus, 2);
  EXPECT_EQ(Run(script, "set3", {"--set", "withAds=false"}).exitStatus, 0);
}

TEST_F(ProgramRunner, ATwoPlayerMatchLeavesItsAnalyticsEvents) {
  const std::string script = MATCH;
  test::ProgramRun on = Run(script, "on");
  ASSERT_EQ(on.exitStatus, 0) << on.errors;
  std::string events;
  for (const auto& entry : fs::recursive_directory_iterator(folder / "on" / "data")) {
    if (entry.is_regular_file()) events += ReadFile(entry.path());
  }
  EXPECT_NE(events.find("start_binquake"), std::string::npos) << events;
  EXPECT_NE(events.find("start_twoplayer_game"), std::string::npos) << events;

  test::ProgramRun off = Run(script, "off", {"--set", "useFbAnalytics=false"});
  ASSERT_EQ(off.exitStatus, 0) << off.errors;
  bool anyEvent = false;
  if (fs::exists(folder / "off" / "data")) {
    for (const auto& entry : fs::recursive_directory_iterator(folder / "off" / "data")) {
      if (entry.is_regular_file() && ReadFile(entry.path()).find("start_") != std::string::npos) {
        anyEvent = true;
      }
    }
  }
  EXPECT_FALSE(anyEvent) << "analytics switched off sends nothing";
}

}  // namespace
}  // namespace bq

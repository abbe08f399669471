// The program itself (apps/binquake), run headless with a script: the analytics file after a
// two-player match, and the retry-with-support flow with build settings given by --set.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/support/GameProcess.h"

namespace bq {
namespace {

namespace fs = std::filesystem;

struct ProgramResult {
  // Starts at -1 so that a result never filled in cannot pass for a clean exit with status 0.
  int status = -1;
  std::vector<nlohmann::json> dumps;
  std::string log;
};

class ProgramRun : public ::testing::Test {
 protected:
  ProgramRun() {
    static int counter = 0;
    // The process id keeps test programs running side by side apart, and the counter separates the
    // fixtures within one process, since gtest builds a new one for each test: process 4321 gets
    // binquake-e2e-4321-0, then binquake-e2e-4321-1.
    root = fs::temp_directory_path() / ("binquake-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(root);
  }
  ~ProgramRun() override { fs::remove_all(root); }

  // Runs the program headless with `script`; arguments go as a vector, no shell.
  ProgramResult Play(const std::string& script, const std::vector<std::string>& settings = {}) {
    test::GameOptions options;
    options.seed = 5;
    options.realtime = false;
    options.withAds = true;
    options.settings = settings;
    test::GameProcess game("game", root);
    ProgramResult run;
    // Run comes first, as the dumps and the log gathered below are what this run leaves behind.
    run.status = game.Run(script, options).exitStatus;
    run.dumps = game.Dumps();
    run.log = game.Log();
    return run;
  }

  std::vector<std::string> EventNames() const {
    std::vector<std::string> names;
    // A missing file makes the first getline fail, so the result is an empty list, the same as for
    // an empty file. A line that is not JSON or has no name throws and fails the test.
    std::ifstream file(root / "data" / "analytics" / "events.jsonl");
    for (std::string line; std::getline(file, line);) names.push_back(nlohmann::json::parse(line).at("name"));
    return names;
  }

  fs::path root;
};

TEST_F(ProgramRun, AnalyticsFileAfterATwoPlayerMatchHoldsTheStartEvents) {
  ProgramResult run = Play(R"([
    {"t": 0.5, "press": "PrepareGame2PlayerMode"},
    {"t": 1.3, "drag": {"id": 0, "from": [0, 2.9], "to": [2.2, 1.5], "seconds": 0.5}},
    {"t": 4.0, "press": "GoToHome"},
    {"t": 4.1, "dump": "home"},
    {"t": 4.2, "quit": true}
  ])");
  ASSERT_EQ(run.status, 0) << run.log;
  // Stops the test here if the dump is absent, because run.dumps[0] below would otherwise index an
  // empty vector.
  ASSERT_EQ(run.dumps.size(), 1u);
  EXPECT_EQ(run.dumps[0]["gameMode"], "Idle") << "the match ended and went home";
  std::vector<std::string> names = EventNames();
  // Comparing whole vectors also fixes the order and rejects any additional event.
  EXPECT_EQ(names, (std::vector<std::string>{"start_binquake", "start_twoplayer_game"}));
  EXPECT_NE(run.log.find("[info] analytics: dependency status Available"), std::string::npos);
}

TEST_F(ProgramRun, AnalyticsSwitchedOffWritesNothing) {
  ProgramResult run = Play(R"([
    {"t": 0.5, "press": "PrepareGame2PlayerMode"},
    {"t": 1.0, "quit": true}
  ])",
                           {"useFbAnalytics=false"});
  ASSERT_EQ(run.status, 0) << run.log;
  // Checks the path itself, because EventNames gives an empty list both for an absent file and for
  // an empty one.
  EXPECT_FALSE(fs::exists(root / "data" / "analytics" / "events.jsonl"));
}

TEST_F(ProgramRun, RetryWithSupportWithTheLayersSettingsFromTheCommandLine) {
  // The times depend on the settings below: the video lasts 1 second, so closing at 5.0 comes 1.5
  // seconds after the press at 3.5.
  ProgramResult run = Play(R"([
    {"t": 0.5, "press": "PrepareGame1PlayerMode"},
    {"t": 1.3, "drag": {"id": 0, "from": [0, 2.9], "to": [2.2, 1.5], "seconds": 0.5}},
    {"t": 3.5, "press": "RestartGameOnePlayerWithSupport"},
    {"t": 5.0, "press": "CloseRewardedAd"},
    {"t": 13.0, "dump": "restarted"},
    {"t": 13.1, "quit": true}
  ])",
                           {"ads.initDelay=0.5", "ads.rewardedLoadDelay=0.5", "ads.videoSeconds=1", "testAds=true"});
  ASSERT_EQ(run.status, 0) << run.log;
  ASSERT_EQ(run.dumps.size(), 1u);
  const auto& restarted = run.dumps[0];
  EXPECT_EQ(restarted["gameState"], "Playing");
  // The point from the lost round must survive the restart; cleared scores would give 0.
  EXPECT_EQ(restarted["player2Score"], 1);
  // The texts must match the log letter for letter, odd spellings included; their order is not
  // checked.
  for (const char* line :
       {"[info] HandleRewardedAdOpening event received", "[info] HandleRewardedAdClosed event receivedEventArgs",
        "[info] Banner has requestet sucessfully"}) {
    EXPECT_NE(run.log.find(line), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace bq

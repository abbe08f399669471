// The retry-with-support flow in the real home scene, driven by scripts as a player would: a
// one-player game lost, retry with support, the ad, the reward, the joke with its voice, and the
// restart with the scores kept; and the other branches (closed before the reward, failed to show,
// not loaded).
#include <gtest/gtest.h>

#include "Scenario.h"
#include "core/ReleaseManager.h"
#include "services/BuildSettings.h"
#include "services/FBAManager.h"

namespace bq {
namespace {

using nlohmann::json;

const json* Find(const std::vector<json>& dumps, const std::string& label) { return test::FindDump(dumps, label); }

// A one-player match whose first piece the player drops beside the bin: the computer scores, and
// the one-player game-over screen comes up. The ads are up (2 s) and the video loaded (1.5 s more).
const char* LOST_GAME = R"(
  {"t": 0.5, "press": "PrepareGame1PlayerMode"},
  {"t": 1.3, "drag": {"id": 0, "from": [0, 2.9], "to": [2.2, 1.5], "seconds": 0.5}},
  {"t": 4.0, "dump": "lost"},
  {"t": 4.1, "press": "RestartGameOnePlayerWithSupport"},
  {"t": 4.2, "dump": "showing"}
)";

class RetryWithSupportFlow : public ::testing::Test {
 protected:
  // A scenario with the ads on and the analytics off.
  class Scenario : public test::Scenario {
   public:
    Scenario() { ReleaseManager::Of(world()).useFbAnalytics = false; }
    BuildSettings& build() { return BuildSettings::Of(world()); }
  };

  static void ExpectLostOnePlayerGame(const json& lost) {
    EXPECT_EQ(lost["gameMode"], "OnePlayer");
    EXPECT_EQ(lost["gameState"], "Lost");
    EXPECT_EQ(lost["player1Score"], 0);
    EXPECT_EQ(lost["player2Score"], 1);
    EXPECT_TRUE(lost["screens"]["onePlayerGameOverScreen"].get<bool>());
    EXPECT_TRUE(lost["rewardedLoaded"].get<bool>());
  }
};

TEST_F(RetryWithSupportFlow, RewardJokeAndRestartWithTheScoresKept) {
  Scenario scenario;
  auto dumps = scenario.Run(std::string("[") + LOST_GAME + R"(,
    {"t": 9.3, "dump": "rewarded"},
    {"t": 9.4, "press": "CloseRewardedAd"},
    {"t": 9.5, "dump": "closed"},
    {"t": 17.0, "dump": "restarted"},
    {"t": 17.1, "quit": true}
  ])");
  const json* lost = Find(dumps, "lost");
  const json* showing = Find(dumps, "showing");
  const json* rewarded = Find(dumps, "rewarded");
  const json* closed = Find(dumps, "closed");
  const json* restarted = Find(dumps, "restarted");
  ASSERT_TRUE(lost && showing && rewarded && closed && restarted);
  ExpectLostOnePlayerGame(*lost);

  EXPECT_TRUE((*showing)["rewardedShowing"].get<bool>());
  EXPECT_FALSE((*showing)["jokeShowing"].get<bool>());
  EXPECT_EQ((*showing)["gameState"], "Lost");

  // The video ran its five seconds and earned the reward; the game is in the background behind
  // the ad, so the joke comes once the ad is closed.
  EXPECT_TRUE((*rewarded)["rewardedShowing"].get<bool>());
  EXPECT_FALSE((*rewarded)["jokeShowing"].get<bool>());
  EXPECT_EQ((*rewarded)["gameState"], "Lost");
  EXPECT_FALSE((*closed)["rewardedShowing"].get<bool>());
  EXPECT_TRUE((*closed)["jokeShowing"].get<bool>());
  EXPECT_EQ((*closed)["gameState"], "Lost") << "the restart waits for the joke";

  // The joke's voice ended; the one-player game started again, scores kept, bin cleared.
  EXPECT_FALSE((*restarted)["jokeShowing"].get<bool>());
  EXPECT_EQ((*restarted)["gameState"], "Playing");
  EXPECT_EQ((*restarted)["gameMode"], "OnePlayer");
  EXPECT_EQ((*restarted)["player1Score"], 0);
  EXPECT_EQ((*restarted)["player2Score"], 1);
  EXPECT_EQ((*restarted)["labels"]["tmpScorePlayer2"], "1");
  EXPECT_FALSE((*restarted)["screens"]["onePlayerGameOverScreen"].get<bool>());
  EXPECT_TRUE((*restarted)["screens"]["playScreen"].get<bool>());
  EXPECT_TRUE((*restarted)["rewardedLoaded"].get<bool>()) << "a fresh video for the next time";
}

TEST_F(RetryWithSupportFlow, ClosedBeforeTheRewardStaysOnTheGameOverScreen) {
  Scenario scenario;
  auto dumps = scenario.Run(std::string("[") + LOST_GAME + R"(,
    {"t": 5.0, "press": "CloseRewardedAd"},
    {"t": 12.0, "dump": "after"},
    {"t": 12.1, "quit": true}
  ])");
  const json* after = Find(dumps, "after");
  ASSERT_TRUE(after);
  EXPECT_FALSE((*after)["jokeShowing"].get<bool>());
  EXPECT_FALSE((*after)["rewardedShowing"].get<bool>());
  EXPECT_EQ((*after)["gameState"], "Lost");
  EXPECT_EQ((*after)["player2Score"], 1);
  EXPECT_TRUE((*after)["screens"]["onePlayerGameOverScreen"].get<bool>());
  EXPECT_TRUE((*after)["rewardedLoaded"].get<bool>()) << "the button is ready for the fresh video";
}

TEST_F(RetryWithSupportFlow, FailureToShowRestartsAtOnceWithoutAJoke) {
  Scenario scenario;
  scenario.build().Set("ads.failShow", "true");
  auto dumps = scenario.Run(std::string("[") + LOST_GAME + R"(,
    {"t": 4.9, "dump": "restarted"},
    {"t": 5.0, "quit": true}
  ])");
  const json* showing = Find(dumps, "showing");
  const json* restarted = Find(dumps, "restarted");
  ASSERT_TRUE(showing && restarted);
  EXPECT_FALSE((*showing)["rewardedShowing"].get<bool>());
  EXPECT_FALSE((*showing)["jokeShowing"].get<bool>());
  EXPECT_EQ((*restarted)["gameState"], "Playing");
  EXPECT_EQ((*restarted)["player2Score"], 1);
  EXPECT_FALSE((*restarted)["jokeShowing"].get<bool>());
}

TEST_F(RetryWithSupportFlow, NotLoadedLeavesTheGameOverScreenAsItIs) {
  Scenario scenario;
  scenario.build().Set("ads.failLoad", "true");
  auto dumps = scenario.Run(R"([
    {"t": 0.5, "press": "PrepareGame1PlayerMode"},
    {"t": 1.3, "drag": {"id": 0, "from": [0, 2.9], "to": [2.2, 1.5], "seconds": 0.5}},
    {"t": 4.1, "press": "RestartGameOnePlayerWithSupport"},
    {"t": 4.2, "press": "RestartGameOnePlayerWithSupport"},
    {"t": 6.0, "dump": "after"},
    {"t": 6.1, "quit": true}
  ])");
  const json* after = Find(dumps, "after");
  ASSERT_TRUE(after);
  EXPECT_FALSE((*after)["rewardedShowing"].get<bool>());
  EXPECT_FALSE((*after)["rewardedLoaded"].get<bool>());
  EXPECT_EQ((*after)["gameState"], "Lost");
  EXPECT_TRUE((*after)["screens"]["onePlayerGameOverScreen"].get<bool>());
}

}  // namespace
}  // namespace bq

// The computer's level on the home screen: chosen in its dropdown, stored in the settings, read
// back at the next start and handed to the computer opponent; the dump shows it.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Scenario.h"
#include "core/GameManager.h"
#include "engine/GameObject.h"
#include "engine/platform/Settings.h"
#include "opponent/AIPlayer2.h"
#include "opponent/ComputerLevel.h"

namespace bq {
namespace {

using test::FindDump;
using test::Scenario;

// One settings folder is carried through three runs of the game, each in its own block so that one
// Scenario is gone before the next opens the folder. The first run picks hard, the second must
// come up hard and picks easy, and the third starts from a name that is no level. Each run
// compares the dumped level with the one on the AIPlayer2 that GameManager refers to, so a choice
// that changed the display without reaching the opponent fails.
ComputerLevel OpponentLevel(World& world) {
  GameManager* match = world.TryGet<GameManager>();
  GameObject* opponent = match ? match->aiPlayer.Get() : nullptr;
  auto* ai = opponent ? opponent->GetComponent<AIPlayer2>() : nullptr;
  EXPECT_NE(ai, nullptr) << "no computer opponent template";
  // Returning Normal lets the caller go on after the failed expectation. In the last block, which
  // expects Normal, only that expectation reveals a missing opponent.
  return ai ? ai->level : ComputerLevel::Normal;
}

TEST(ComputerLevelChoice, ChosenLevelIsStoredRestoredHandedToTheComputerAndDumped) {
  // The process id keeps test processes running at the same time out of each other's folder.
  std::string folder =
      (std::filesystem::temp_directory_path() / ("binquake-level-choice-" + std::to_string(::getpid()))).string();
  {
    Scenario scenario(7, folder);
    // The value selects by position: 2 gives hard here, 0 gives easy in the next run.
    auto dumps = scenario.Run(R"([
      {"t": 0.3, "dump": "start"},
      {"t": 0.5, "select": "computerLevel", "value": 2},
      {"t": 0.8, "dump": "chosen"},
      {"t": 1.0, "quit": true}
    ])");
    const nlohmann::json* start = FindDump(dumps, "start");
    const nlohmann::json* chosen = FindDump(dumps, "chosen");
    ASSERT_TRUE(start && chosen);
    EXPECT_EQ((*start)["computerLevel"], "normal") << "nothing stored: normal";
    EXPECT_EQ((*chosen)["computerLevel"], "hard");
    EXPECT_EQ(OpponentLevel(scenario.world()), ComputerLevel::Hard);
    // On disk at once, not only in memory.
    std::ifstream file(scenario.world().Get<Settings>().FilePath());
    nlohmann::json stored = nlohmann::json::parse(file, nullptr, false);
    EXPECT_EQ(stored.value(COMPUTER_LEVEL_KEY, ""), "hard");
    scenario.KeepFolder();
  }
  {
    Scenario scenario(7, folder);
    auto dumps = scenario.Run(R"([
      {"t": 0.3, "dump": "restored"},
      {"t": 0.5, "select": "computerLevel", "value": 0},
      {"t": 0.8, "dump": "easy"},
      {"t": 1.0, "quit": true}
    ])");
    const nlohmann::json* restored = FindDump(dumps, "restored");
    const nlohmann::json* easy = FindDump(dumps, "easy");
    ASSERT_TRUE(restored && easy);
    EXPECT_EQ((*restored)["computerLevel"], "hard");
    EXPECT_EQ((*easy)["computerLevel"], "easy");
    EXPECT_EQ(OpponentLevel(scenario.world()), ComputerLevel::Easy);
    EXPECT_EQ(scenario.world().Get<Settings>().GetString(COMPUTER_LEVEL_KEY), "easy");
    scenario.KeepFolder();
  }
  {
    // A stored name the game does not know plays normal.
    Scenario scenario(7, folder);
    // Written before Run, so the start already meets it. It also replaces the easy of the run
    // before, so normal cannot be a leftover.
    scenario.world().Get<Settings>().SetString(COMPUTER_LEVEL_KEY, "impossible");
    auto dumps = scenario.Run(R"([{"t": 0.3, "dump": "unknown"}, {"t": 0.5, "quit": true}])");
    const nlohmann::json* unknown = FindDump(dumps, "unknown");
    ASSERT_TRUE(unknown);
    EXPECT_EQ((*unknown)["computerLevel"], "normal");
    EXPECT_EQ(OpponentLevel(scenario.world()), ComputerLevel::Normal);
  }
}

}  // namespace
}  // namespace bq

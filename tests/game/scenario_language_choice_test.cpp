// The language choice in the real home scene, through its settings screen's dropdown as a player
// picks it, and kept for the next start of the scene.
#include <gtest/gtest.h>

#include "Scenario.h"
#include "core/GameManager.h"
#include "core/ReleaseManager.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Settings.h"
#include "services/BuildSettings.h"
#include "services/FBAManager.h"

namespace bq {
namespace {

using nlohmann::json;

TEST(HomeSceneLanguage, PickedInTheDropdownAppliesAtOnceAndAtTheNextStart) {
  test::Scenario scenario;
  ReleaseManager::Of(scenario.world()).useFbAnalytics = false;
  auto first = scenario.Run(R"([
    {"t": 0.3, "dump": "before"},
    {"t": 0.4, "press": "OpenCloseSettingsScreen"},
    {"t": 0.6, "select": "language", "value": 3},
    {"t": 0.7, "dump": "after"},
    {"t": 0.8, "quit": true}
  ])");
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0]["language"], 0);
  EXPECT_EQ(first[1]["language"], 3);
  World& world = scenario.world();
  EXPECT_EQ(world.Get<Localization>().SelectedLocale(), "fr");
  EXPECT_EQ(world.Get<Settings>().GetString(GameManager::LANGUAGE_SETTING_KEY), "fr");
  EXPECT_FALSE(world.Get<Settings>().HasUnsavedChanges());

  // The home scene starts again (as after leaving the lobby): French, and the dropdown shows it.
  // Script times are the world's: the second run goes on from the first's end.
  world.Get<Localization>().SelectLocale("en");
  auto second = scenario.Run(R"([
    {"t": 1.2, "dump": "restarted"},
    {"t": 1.3, "quit": true}
  ])");
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0]["language"], 3);
  EXPECT_EQ(world.Get<Localization>().SelectedLocale(), "fr");
  EXPECT_EQ(world.Get<GameManager>().lang, "fr");
}

}  // namespace
}  // namespace bq

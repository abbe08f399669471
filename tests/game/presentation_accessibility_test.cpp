// The settings that make the game easier to follow, in the real home scene: both switches are
// reached and pressed by keyboard and by game pad, stored, and shown again at the next start;
// large text reaches the UI toolkit from the first frame; reduce motion keeps the reward text
// where it appears.
#include <gtest/gtest.h>

#include <fstream>

#include "Scenario.h"
#include "core/Accessibility.h"
#include "engine/platform/Settings.h"
#include "engine/ui/UiSystem.h"
#include "pieces/RewardText.h"

namespace bq {
namespace {

using nlohmann::json;
using test::Scenario;

json StoredSettings(const Scenario& scenario) {
  std::ifstream file(scenario.folder() / "settings" / "settings.json");
  return json::parse(file, nullptr, false);
}

TEST(AccessibilitySettings, BothSwitchesAreReachedByKeysAndPadStoredAndShownAgain) {
  Scenario first;
  first.KeepFolder();
  auto dumps = first.Run(R"([
    {"t": 0.1, "pad": "attach"},
    {"t": 0.3, "press": "OpenCloseSettingsScreen"},
    {"t": 0.4, "dump": "opened"},
    {"t": 0.5, "key": "Down"}, {"t": 0.6, "key": "Down"}, {"t": 0.7, "key": "Down"},
    {"t": 0.8, "dump": "on-reduce-motion"},
    {"t": 0.9, "key": "Return"},
    {"t": 1.0, "pad": "dpdown"},
    {"t": 1.1, "dump": "on-large-text"},
    {"t": 1.2, "pad": "a"},
    {"t": 1.4, "dump": "switched"},
    {"t": 1.5, "quit": true}
  ])");
  const json* opened = test::FindDump(dumps, "opened");
  const json* onReduceMotion = test::FindDump(dumps, "on-reduce-motion");
  const json* onLargeText = test::FindDump(dumps, "on-large-text");
  const json* switched = test::FindDump(dumps, "switched");
  ASSERT_TRUE(opened && onReduceMotion && onLargeText && switched);
  EXPECT_FALSE((*opened)["reduceMotion"].get<bool>());
  EXPECT_FALSE((*opened)["largeText"].get<bool>());
  EXPECT_EQ((*onReduceMotion)["focus"], "reduceMotion");
  EXPECT_EQ((*onLargeText)["focus"], "largeText");
  EXPECT_TRUE((*onLargeText)["reduceMotion"].get<bool>()) << "Return pressed the switch";
  EXPECT_TRUE((*switched)["largeText"].get<bool>()) << "the pad's A pressed the switch";
  EXPECT_EQ(first.world().Get<UiSystem>().TextScale(), LARGE_TEXT_SCALE) << "large text at once";
  json stored = StoredSettings(first);
  ASSERT_FALSE(stored.is_discarded());
  EXPECT_EQ(stored.value(REDUCE_MOTION_KEY, 0), 1);
  EXPECT_EQ(stored.value(LARGE_TEXT_KEY, 0), 1);

  // The next start reads them back: the switches show them, the text is large from the start.
  Scenario second(7, first.folder().string());
  auto again = second.Run(R"([{"t": 0.1, "dump": "start"}, {"t": 0.2, "quit": true}])");
  const json* start = test::FindDump(again, "start");
  ASSERT_NE(start, nullptr);
  EXPECT_TRUE((*start)["reduceMotion"].get<bool>());
  EXPECT_TRUE((*start)["largeText"].get<bool>());
  EXPECT_EQ(second.world().Get<UiSystem>().TextScale(), LARGE_TEXT_SCALE);
}

// One drop in a two-player match; the reward text's heights while it is shown.
std::vector<float> RewardTextHeights(bool reduceMotion) {
  Scenario scenario;
  scenario.world().Get<Settings>().SetInt(REDUCE_MOTION_KEY, reduceMotion ? 1 : 0);
  std::vector<float> heights;
  scenario.Run(R"([
    {"t": 0.5, "press": "PrepareGame2PlayerMode"},
    {"t": 1.3, "drag": {"id": 0, "from": [0, 2.9], "to": [0, 1.2], "seconds": 0.4}},
    {"t": 6.0, "quit": true}
  ])",
               120, 0, [&](World& world, double) {
                 for (RewardText* text : world.FindObjectsOfType<RewardText>()) {
                   if (!text->gameObject().IsTemplate()) heights.push_back(text->transform().position().y);
                 }
               });
  return heights;
}

TEST(AccessibilitySettings, ReducedMotionKeepsTheRewardTextWhereItAppears) {
  std::vector<float> flying = RewardTextHeights(false);
  std::vector<float> still = RewardTextHeights(true);
  ASSERT_GT(flying.size(), 10u) << "the placed piece shows its reward text";
  ASSERT_GT(still.size(), 10u) << "reduced motion still shows the text";
  EXPECT_GT(flying.back() - flying.front(), 0.3f) << "normally it flies up";
  EXPECT_FLOAT_EQ(still.back(), still.front()) << "reduced motion: it stays";
}

}  // namespace
}  // namespace bq

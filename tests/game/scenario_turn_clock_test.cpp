// The turn clock for two players on one device, played in the real home scene by scripts: a held
// piece is dropped where it is when the 20 seconds are up, three missed turns in a row forfeit the
// game, a turn let go in time ends a run of misses, the pause stops the clock, and with the switch
// off (the default) nothing is timed. Game time runs as fast as the machine can go.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Scenario.h"
#include "core/TurnClock.h"
#include "engine/GameObject.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Toggle.h"

namespace bq {
namespace {

using nlohmann::json;
using test::Scenario;

// The first piece is handed to Player 1 0.4 s after the start at 0.5 s; its clock starts then.
constexpr double START = 0.5;
constexpr double READY = START + 0.4;

std::string Step(double t, const std::string& body) { return R"({"t": )" + std::to_string(t) + ", " + body + "}"; }
std::string Press(double t, const std::string& operation) { return Step(t, R"("press": ")" + operation + "\""); }
std::string Dump(double t, const std::string& label) { return Step(t, R"("dump": ")" + label + "\""); }
// Hand-over presses over a window (a press while the hand-over is not up does nothing).
std::string HandOver(double t) {
  return Press(t, "ContineuNextPlayer") + "," + Press(t + 0.4, "ContineuNextPlayer") + "," +
         Press(t + 0.8, "ContineuNextPlayer");
}
// A piece taken from the spawn point and let go on the pile.
std::string DropOnPile(double t) {
  return Step(t, R"("drag": {"id": 0, "from": [0, 2.9], "to": [0, 0.2], "seconds": 0.3})");
}

std::vector<json> Play(const std::string& steps, bool clockOn, double maxSeconds = 120) {
  Scenario scenario;
  if (clockOn) scenario.world().Get<Settings>().SetInt(TurnClock::LOCAL_SETTING_KEY, 1);
  return scenario.Run("[" + Press(START, "PrepareGame2PlayerMode") + "," + steps + "]", maxSeconds);
}

const json& Newest(const json& dump) { return dump["itemsInScene"].back(); }

TEST(TurnClockLocal, AHeldPieceIsDroppedWhereItIsAtTwentySeconds) {
  auto dumps =
      Play(Step(1.2, R"("touch": "began", "id": 0, "world": [0, 2.9])") + "," +
               Step(1.3, R"("touch": "moved", "id": 0, "world": [0.45, 2.5])") + "," + Dump(1.5, "held") + "," +
               Dump(17.0, "warning") + "," + Dump(READY + 19.8, "last-moment") + "," + Dump(READY + 20.15, "dropped") +
               "," + Step(READY + 20.5, R"("touch": "ended", "id": 0, "world": [-0.6, 2.5])") + "," +
               Dump(READY + 24.5, "landed") + "," + Step(READY + 24.6, R"("quit": true)"),
           true);
  const json* held = test::FindDump(dumps, "held");
  const json* warning = test::FindDump(dumps, "warning");
  const json* last = test::FindDump(dumps, "last-moment");
  const json* dropped = test::FindDump(dumps, "dropped");
  const json* landed = test::FindDump(dumps, "landed");
  ASSERT_TRUE(held && warning && last && dropped && landed);

  // Twenty seconds from the hand-over, shown in whole seconds; red in the last five.
  EXPECT_TRUE((*held)["turnClock"]["running"].get<bool>());
  EXPECT_EQ((*held)["turnClock"]["player"], "Player1");
  EXPECT_NEAR((*held)["turnClock"]["secondsLeft"].get<double>(), 20 - (1.5 - READY), 0.1);
  EXPECT_TRUE((*held)["turnClockHud"]["shown"].get<bool>());
  EXPECT_EQ((*held)["turnClockHud"]["text"], "20\u00a0s");
  EXPECT_FALSE((*held)["turnClockHud"]["warning"].get<bool>());
  EXPECT_EQ((*warning)["turnClockHud"]["text"], "4\u00a0s");
  EXPECT_TRUE((*warning)["turnClockHud"]["warning"].get<bool>());

  // Just before the end the finger still has the piece where it took it.
  EXPECT_TRUE((*last)["isTochControlActive"].get<bool>());
  EXPECT_TRUE((*last)["turnClock"]["running"].get<bool>());
  EXPECT_NEAR(Newest(*last)["x"].get<double>(), 0.45, 0.05);
  EXPECT_NEAR(Newest(*last)["y"].get<double>(), 2.5, 0.05);

  // At twenty seconds it is let go there: the finger no longer moves it, the miss is counted.
  EXPECT_FALSE((*dropped)["isTochControlActive"].get<bool>());
  EXPECT_FALSE((*dropped)["turnClock"]["running"].get<bool>());
  EXPECT_EQ((*dropped)["turnClock"]["player1Misses"], 1);
  EXPECT_EQ((*dropped)["turnClockHud"]["text"], "Time's up!");
  EXPECT_NEAR(Newest(*dropped)["x"].get<double>(), 0.45, 0.05);
  EXPECT_LT(Newest(*dropped)["y"].get<double>(), 2.5 + 1e-3);

  // It fell straight into the bin (the finger's later moves and lift changed nothing), and the
  // turn goes on to Player 2 as after any placement.
  EXPECT_LT(Newest(*landed)["y"].get<double>(), 0.0);
  EXPECT_NEAR(Newest(*landed)["x"].get<double>(), 0.45, 0.3);
  EXPECT_EQ((*landed)["gameState"], "Playing");
  EXPECT_TRUE((*landed)["screens"]["btnTapIfReady"].get<bool>());
  EXPECT_NE((*landed)["labels"]["tmpTapIfReady"].get<std::string>().find("Player 2"), std::string::npos);
  EXPECT_FALSE((*landed)["turnClockHud"]["shown"].get<bool>());
}

TEST(TurnClockLocal, ThreeMissedTurnsInARowForfeitTheGame) {
  // Player 1 never touches a piece; Player 2 drops each of theirs on the pile. The hanging piece
  // falls from the spawn point when its time is up.
  const double miss1 = READY + 20, next2 = miss1 + 5, miss2 = next2 + 6 + 20, next4 = miss2 + 5;
  const double miss3 = next4 + 6 + 20;
  std::string steps = Dump(miss1 + 0.2, "miss-1") + "," + HandOver(next2) + "," + DropOnPile(next2 + 1.5) + "," +
                      HandOver(next2 + 5) + "," + Dump(miss2 + 0.2, "miss-2") + "," + HandOver(next4) + "," +
                      DropOnPile(next4 + 1.5) + "," + HandOver(next4 + 5) + "," + Dump(miss3 - 1, "before-third") +
                      "," + Dump(miss3 + 0.3, "forfeited") + "," + Step(miss3 + 0.4, R"("quit": true)");
  auto dumps = Play(steps, true, 200);
  const json* first = test::FindDump(dumps, "miss-1");
  const json* second = test::FindDump(dumps, "miss-2");
  const json* before = test::FindDump(dumps, "before-third");
  const json* over = test::FindDump(dumps, "forfeited");
  ASSERT_TRUE(first && second && before && over);

  EXPECT_EQ((*first)["turnClock"]["player1Misses"], 1);
  EXPECT_EQ((*first)["gameState"], "Playing");
  EXPECT_EQ((*second)["turnClock"]["player1Misses"], 2);
  EXPECT_EQ((*second)["turnClock"]["player2Misses"], 0) << "Player 2 let go in time";
  EXPECT_EQ((*second)["gameState"], "Playing") << "two misses do not end the game";
  EXPECT_EQ((*before)["currentPlayer"], "Player1");
  EXPECT_TRUE((*before)["turnClock"]["running"].get<bool>());
  EXPECT_EQ((*before)["itemsInScene"].size(), 5u) << "five turns were played";

  // The third miss: Player 1 loses the game by forfeit, Player 2 scores.
  EXPECT_EQ((*over)["gameState"], "GameOver");
  EXPECT_EQ((*over)["player1Score"], 0);
  EXPECT_EQ((*over)["player2Score"], 1);
  EXPECT_TRUE((*over)["screens"]["twoPlayerGameOverScreen"].get<bool>());
  EXPECT_EQ((*over)["labels"]["winnerInfoTowPlayerScreen"].get<std::string>().rfind("Player 2 wins!", 0), 0u);
  EXPECT_EQ((*over)["turnClockHud"]["forfeit"], "Player 1 ran out of time three turns in a row");
}

TEST(TurnClockLocal, APieceLetGoInTimeEndsTheRunOfMisses) {
  const double miss1 = READY + 20, next2 = miss1 + 5, next3 = next2 + 6;
  std::string steps = HandOver(next2) + "," + DropOnPile(next2 + 1.5) + "," + HandOver(next2 + 5) + "," +
                      Dump(next3 + 1.0, "third-ready") + "," + DropOnPile(next3 + 1.5) + "," +
                      Dump(next3 + 2.5, "in-time") + "," + Step(next3 + 2.6, R"("quit": true)");
  auto dumps = Play(steps, true);
  const json* ready = test::FindDump(dumps, "third-ready");
  const json* inTime = test::FindDump(dumps, "in-time");
  ASSERT_TRUE(ready && inTime);
  EXPECT_EQ((*ready)["currentPlayer"], "Player1");
  EXPECT_EQ((*ready)["turnClock"]["player1Misses"], 1);
  EXPECT_FALSE((*inTime)["turnClock"]["running"].get<bool>()) << "the clock stops at the release";
  EXPECT_EQ((*inTime)["turnClock"]["player1Misses"], 0);
  EXPECT_FALSE((*inTime)["turnClockHud"]["shown"].get<bool>());
}

TEST(TurnClockLocal, ThePauseStopsTheClock) {
  auto dumps = Play(Step(1.2, R"("touch": "began", "id": 0, "world": [0, 2.9])") + "," + Press(3.0, "PauseGame") + "," +
                        Press(13.0, "ResumeGame") + "," + Dump(READY + 20.3, "would-have-run-out") + "," +
                        Dump(READY + 30.3, "ran-out") + "," + Step(READY + 30.4, R"("quit": true)"),
                    true);
  const json* paused = test::FindDump(dumps, "would-have-run-out");
  const json* out = test::FindDump(dumps, "ran-out");
  ASSERT_TRUE(paused && out);
  EXPECT_TRUE((*paused)["turnClock"]["running"].get<bool>());
  EXPECT_NEAR((*paused)["turnClock"]["secondsLeft"].get<double>(), 10 - 0.3, 0.1);
  EXPECT_TRUE((*paused)["isTochControlActive"].get<bool>());
  EXPECT_FALSE((*out)["turnClock"]["running"].get<bool>());
  EXPECT_EQ((*out)["turnClock"]["player1Misses"], 1);
  EXPECT_FALSE((*out)["isTochControlActive"].get<bool>());
}

TEST(TurnClockLocal, SwitchedOffNothingIsTimed) {
  auto dumps = Play(Step(1.2, R"("touch": "began", "id": 0, "world": [0, 2.9])") + "," +
                        Step(1.3, R"("touch": "moved", "id": 0, "world": [0.45, 2.5])") + "," +
                        Dump(READY + 25, "later") + "," + Step(READY + 25.1, R"("quit": true)"),
                    false);
  const json* later = test::FindDump(dumps, "later");
  ASSERT_TRUE(later);
  EXPECT_TRUE((*later)["isTochControlActive"].get<bool>()) << "the piece is still in the player's hand";
  EXPECT_NEAR(Newest(*later)["x"].get<double>(), 0.45, 0.05);
  EXPECT_NEAR(Newest(*later)["y"].get<double>(), 2.5, 0.05);
  EXPECT_FALSE(later->contains("turnClock"));
  EXPECT_FALSE(later->contains("turnClockHud"));
}

TEST(TurnClockLocal, TheSettingsSwitchIsStoredAndShownAgain) {
  Scenario first;
  first.KeepFolder();
  const char* openSettings = R"([{"t": 0.1, "press": "OpenCloseSettingsScreen"}, {"t": 0.3, "quit": true}])";
  first.Run(openSettings);
  GameObject* control = first.world().Find("turnClock");
  ASSERT_NE(control, nullptr);
  auto* toggle = control->GetComponent<Toggle>();
  ASSERT_NE(toggle, nullptr);
  EXPECT_FALSE(toggle->isOn()) << "off by default";
  toggle->SetIsOn(true);
  EXPECT_TRUE(TurnClock::IsOnForLocalMatches(first.world()));
  EXPECT_FALSE(first.world().Get<Settings>().HasUnsavedChanges()) << "stored at once";

  Scenario second(7, first.folder().string());
  second.Run(openSettings);
  GameObject* shown = second.world().Find("turnClock");
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->GetComponent<Toggle>()->isOn());
  std::filesystem::remove_all(first.folder());
}

}  // namespace
}  // namespace bq

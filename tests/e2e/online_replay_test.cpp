// Replays of online matches: two headless games meet through a real binquake-roomd and play a
// game to its end; each keeps a replay of the match as its device saw it. With the service gone,
// each replay plays (--headless --replay) to the very state its device ended in, and the replay
// screen of each device lists the match as an online one against the other player, with that
// device's result.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "e2e/support/TwoGames.h"
#include "engine/runner/Replay.h"

namespace bq::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class OnlineReplayTest : public TwoGamesTest {
 protected:
  OnlineReplayTest() : TwoGamesTest("online-replay", 60) {}

  // The replays a game kept, oldest first.
  static std::vector<fs::path> KeptReplays(const GameProcess& game) {
    return ReplayStore(game.Folder() / "data" / "replays").Files();
  }
};

TEST_F(OnlineReplayTest, EachDeviceKeepsTheMatchAsItSawItAndItsReplayNeedsNoService) {
  ScriptBuilder aliceScript;
  ScriptBuilder bobScript;
  MeetInAMatch(aliceScript, bobScript);
  // Alice begins and spills her first piece: Bob wins the game on both devices.
  Turn(aliceScript, 3.6, true, 4);
  aliceScript.Dump(7.6, "over").Quit(8.0);
  bobScript.Dump(7.6, "over").Quit(8.0);
  ASSERT_TRUE(alice.Start(aliceScript, Options(31)));
  ASSERT_TRUE(bob.Start(bobScript, Options(32)));
  ASSERT_EQ(alice.Wait(30s), 0);
  ASSERT_EQ(bob.Wait(30s), 0);
  auto aliceOver = alice.WaitForDump("over", 0ms);
  auto bobOver = bob.WaitForDump("over", 0ms);
  ASSERT_TRUE(aliceOver && bobOver);
  ASSERT_EQ((*aliceOver)["gameState"], "GameOver") << "the match did not end as planned";
  ASSERT_EQ((*bobOver)["gameState"], "GameOver");
  ASSERT_EQ((*bobOver)["player2Score"], 1);

  // No service from here on: the replays take the room from their recordings.
  roomd.Stop();

  struct Device {
    GameProcess* game;
    const char* you;
    const char* winner;
    const char* opponent;
    const char* row;
  };
  for (const Device& device : {Device{&alice, "player1", "player2", "Bob", "Online vs Bob · You lost 0:1"},
                               Device{&bob, "player2", "player2", "Alice", "Online vs Alice · You won 1:0"}}) {
    SCOPED_TRACE(device.game->Name());
    const std::vector<fs::path> files = KeptReplays(*device.game);
    ASSERT_EQ(files.size(), 1u) << "one match was played to its end";
    auto replay = LoadReplay(files[0]);
    ASSERT_TRUE(replay) << replay.ErrorMessage();
    EXPECT_EQ(replay.Value().mode, "Online");
    EXPECT_TRUE(replay.Value().room.is_object()) << "the room's messages are in the replay";
    EXPECT_EQ(replay.Value().result["you"], device.you);
    EXPECT_EQ(replay.Value().result["winner"], device.winner);
    EXPECT_EQ(replay.Value().result["opponent"], device.opponent);
    const nlohmann::json& recorded = replay.Value().finalState;
    EXPECT_EQ(recorded["gameState"], "GameOver");
    EXPECT_EQ(recorded["myPlayerState"], device.you == std::string("player1") ? "Player1" : "Player2");
    // The device's own end: its scores and its game-over screen with this device's result.
    const nlohmann::json& seen = device.game == &alice ? *aliceOver : *bobOver;
    EXPECT_EQ(recorded["player1Score"], seen["player1Score"]);
    EXPECT_EQ(recorded["player2Score"], seen["player2Score"]);
    EXPECT_EQ(Screens(recorded)["gameoverScreen"], true);
    EXPECT_EQ(Labels(recorded)["winnerInfo"], Labels(seen)["winnerInfo"]);

    ProgramRun replayed = RunProgram({GameProgram(), "--headless", "--replay", files[0].string(), "--log-file",
                                      (device.game->Folder() / "replay.log").string()});
    EXPECT_EQ(replayed.exitStatus, 0) << replayed.errors;
    nlohmann::json dump = nlohmann::json::parse(replayed.output, nullptr, false);
    ASSERT_TRUE(dump.is_object()) << replayed.output;
    EXPECT_EQ(dump, recorded) << "the replay ends where the device's match ended";

    // The device's replay screen lists it as its online match.
    GameProcess viewer(std::string(device.game->Name()) + "-list", device.game->Folder());
    ScriptBuilder look;
    look.Press(0.5, "OpenReplays").Dump(0.8, "list").Quit(1.0);
    GameOptions options;
    options.realtime = false;
    ProgramRun listed = viewer.Run(look.Steps().dump(), options);
    ASSERT_EQ(listed.exitStatus, 0) << listed.errors;
    auto list = viewer.WaitForDump("list", 0ms);
    ASSERT_TRUE(list);
    ASSERT_EQ((*list)["replays"]["count"], 1);
    const std::string row = (*list)["replays"]["rows"][0];
    EXPECT_NE(row.find(device.row), std::string::npos) << row;
    EXPECT_EQ((*list)["replays"]["playable"][0], true);
  }
}

}  // namespace
}  // namespace bq::test

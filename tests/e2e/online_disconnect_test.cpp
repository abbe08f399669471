// The room service goes away: killed while two games play a match and a third waits in the
// lobby. The match stays on screen and its devices report the cause and start the recovery
// (reconnect and rejoin first); the lobby reports it, starts its recovery and, when that finds no
// server either, stays with the cause on its failure line.
#include <gtest/gtest.h>

#include "e2e/support/GameProcess.h"
#include "e2e/support/RoomdProcess.h"

namespace bq::test {
namespace {

using namespace std::chrono_literals;

TEST(OnlineDisconnectTest, ServerKilledDuringAMatchAndInTheLobby) {
  TestFolder folder("online-disconnect");
  RoomdProcess roomd(RoomdProgram(), folder.Path() / "roomd");
  ASSERT_TRUE(roomd.Start()) << roomd.ReadLog();
  GameProcess alice("alice", folder.Path() / "alice");
  GameProcess bob("bob", folder.Path() / "bob");
  GameProcess carol("carol", folder.Path() / "carol");
  GameOptions options;
  options.roomService = roomd.Address();
  // A lost connection is noticed after a second, a server that does not answer after half of one.
  options.settings = {"roomService.disconnectTimeoutMs=1000", "roomService.connectTimeoutMs=500"};

  ScriptBuilder aliceScript;
  aliceScript.Press(0.3, "PlayOnline").Type(0.6, "nickname", "Alice").Press(0.9, "JoinOrCreateRoom");
  aliceScript.Press(3.6, "ContineuNextPlayer").Press(4.0, "ContineuNextPlayer");
  aliceScript.Drag(4.6, 0, 2.9f, 0, -1.1f, 0.35).Dump(5.4, "before-kill").Dump(9.0, "after-kill").Quit(9.2);
  ScriptBuilder bobScript;
  bobScript.Press(0.3, "PlayOnline").Type(0.6, "nickname", "Bob").Press(1.5, "JoinRandomRoom");
  bobScript.Dump(5.4, "before-kill").Dump(9.0, "after-kill").Quit(9.2);
  ScriptBuilder carolScript;
  carolScript.Press(0.3, "PlayOnline").Dump(5.4, "before-kill").Dump(9.0, "after-kill").Quit(9.2);
  options.seed = 3;
  ASSERT_TRUE(alice.Start(aliceScript, options));
  options.seed = 4;
  ASSERT_TRUE(bob.Start(bobScript, options));
  options.seed = 5;
  ASSERT_TRUE(carol.Start(carolScript, options));

  auto before = alice.WaitForDump("before-kill", 15s);
  ASSERT_TRUE(before);
  ASSERT_TRUE(carol.WaitForDump("before-kill", 5s));
  EXPECT_EQ((*before)["scene"], 2);
  EXPECT_EQ((*before)["gameState"], "Playing");
  roomd.Kill();

  EXPECT_EQ(alice.Wait(30s), 0);
  EXPECT_EQ(bob.Wait(30s), 0);
  EXPECT_EQ(carol.Wait(30s), 0);

  for (GameProcess* game : {&alice, &bob}) {
    SCOPED_TRACE(game->Name());
    auto after = game->WaitForDump("after-kill", 0ms);
    ASSERT_TRUE(after);
    EXPECT_EQ((*after)["scene"], 2) << "the match scene stays";
    EXPECT_TRUE(game->LogHas("Cause of Disconecton: ___-----___--->>> ClientTimeout"));
    EXPECT_TRUE(game->LogHas("recover: reconnecting and rejoining the last room"));
    EXPECT_TRUE(game->HasEvent("omg_discon_recoverable", "Recoverable", "ClientTimeout"));
    // The rejoin finds no server: reported, and not tried again.
    EXPECT_TRUE(game->HasEvent("omg_discon_connection", "connection", "ExceptionOnConnect"));
  }

  auto carolAfter = carol.WaitForDump("after-kill", 0ms);
  auto carolBefore = carol.WaitForDump("before-kill", 0ms);
  ASSERT_TRUE(carolAfter && carolBefore);
  EXPECT_EQ((*carolBefore)["scene"], 1);
  EXPECT_EQ((*carolAfter)["scene"], 1) << "a lost connection keeps the player in the lobby";
  EXPECT_EQ(carolAfter->value("labels", nlohmann::json::object())["joinFailed"],
            "No game server answers at " + roomd.Address() + ".")
      << "the reconnect found no server, and the lobby says so";
  EXPECT_EQ((*carolAfter)["controls"]["btnCreateRoom"], false);
  EXPECT_EQ((*carolAfter)["controls"]["btnJoinRoom"], false);
  EXPECT_TRUE(carol.LogHas("Cause of Disconecton Lobby: ___-----___--->>> ClientTimeout"));
  EXPECT_TRUE(carol.HasEvent("lobby_manager_discon_recoverable"));
  // Not in a room: the rejoin cannot start, a reconnect to the master server does.
  EXPECT_TRUE(carol.LogHas("[error] recover: reconnecting and rejoining the room could not be started"));
  EXPECT_TRUE(carol.LogHas("recover: reconnecting to the master server"));
}

}  // namespace
}  // namespace bq::test

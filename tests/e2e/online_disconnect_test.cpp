// Connections that drop. The room service goes away: killed while two games play a match and a
// third waits in the lobby. The match stays on screen, its devices report the cause, show that they
// reconnect and start the recovery (reconnect and rejoin first); the lobby reports it, starts its
// recovery and, when that finds no server either, stays with the cause on its failure line. A
// device frozen (SIGSTOP) for a while: back within the room's player time-to-live it rejoins the
// same match, pile and scores and all, while the other device waits with a notice; back later, the
// other device has won by forfeit and the frozen one returns to the lobby with a message; the lobby
// button then works at once even with the service gone.
//
// Both games start together and run paced to the wall clock, so their script times agree to a few
// tens of milliseconds; a frozen game catches up with its clock when it goes on, so none of its
// steps falls into the pause.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "e2e/support/TwoGames.h"

namespace bq::test {
namespace {

using namespace std::chrono_literals;

// Short time-outs: a lost connection is noticed after a second, a server that does not answer after
// half of one; the room keeps a dropped player's seat for `playerTtlMs`.
GameOptions DropOptions(const RoomdProcess& roomd, int playerTtlMs) {
  GameOptions options;
  options.roomService = roomd.Address();
  options.settings = {"roomService.disconnectTimeoutMs=1000", "roomService.connectTimeoutMs=500",
                      "roomService.playerTtlMs=" + std::to_string(playerTtlMs)};
  return options;
}

// Two games and a room service of their own; each game's whole log joins a failure.
class OnlineDisconnectTest : public TwoGamesTest {
 protected:
  OnlineDisconnectTest() : TwoGamesTest("online-disconnect", 0) {}
};

TEST_F(OnlineDisconnectTest, ServerKilledDuringAMatchAndInTheLobby) {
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
    EXPECT_EQ((*after)["isReconnecting"], true);
    EXPECT_EQ(Screens(*after)["connectionNotice"], true);
    EXPECT_EQ(Labels(*after)["tmpConnectionNotice"], "Connection lost.\nReconnecting to the match…");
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

TEST_F(OnlineDisconnectTest, AFrozenDeviceBackWithinTheTimeToLiveRejoinsTheSameMatch) {
  ScriptBuilder aliceScript;
  ScriptBuilder bobScript;
  MeetInAMatch(aliceScript, bobScript);
  // Game 1: Alice's piece spills, Bob scores. Both ask for the rematch; Bob begins game 2 and
  // places a piece; Alice takes the hand-over. Then Bob's device freezes (at about 10.2 s, for 4 s;
  // the service drops him a second later) and Alice places her piece while he is away, so its
  // placement never reaches him.
  Turn(aliceScript, 3.6, true, 2);
  aliceScript.Press(6.6, "RestartGameOnlineMode");
  bobScript.Press(6.6, "RestartGameOnlineMode");
  Turn(bobScript, 7.2, false, 2);
  aliceScript.Press(9.6, "ContineuNextPlayer").Press(10.0, "ContineuNextPlayer").Dump(10.2, "before");
  bobScript.Dump(10.2, "before");
  aliceScript.Drag(11.6, SPAWN_X, SPAWN_Y, FLOOR_X, FLOOR_Y, 0.35).Drag(12.2, SPAWN_X, SPAWN_Y, FLOOR_X, FLOOR_Y, 0.35);
  aliceScript.Dump(13.8, "away");
  // Back in the room by about 14.6 s (a loaded machine takes longer to notice the drop, reconnect
  // and rejoin, so his taps go on over two seconds and the room keeps his seat for far longer than
  // any of that), Bob takes the hand-over he missed and places his next piece; its hand-over comes
  // once his pile rests (at the latest the rest wait's bound, four seconds, after the last drag).
  for (int tap = 0; tap < 5; ++tap) bobScript.Press(15.5 + 0.4 * tap, "ContineuNextPlayer");
  bobScript.Drag(17.7, SPAWN_X, SPAWN_Y, FLOOR_X, FLOOR_Y, 0.35).Drag(18.3, SPAWN_X, SPAWN_Y, FLOOR_X, FLOOR_Y, 0.35);
  aliceScript.Dump(22.8, "after").Quit(23.0);
  bobScript.Dump(22.8, "after").Quit(23.0);
  GameOptions options = DropOptions(roomd, 20000);
  options.seed = 31;
  ASSERT_TRUE(alice.Start(aliceScript, options));
  options.seed = 32;
  ASSERT_TRUE(bob.Start(bobScript, options));

  auto bobBefore = bob.WaitForDump("before", 20s);
  ASSERT_TRUE(bobBefore);
  ASSERT_TRUE(bob.Pause());
  std::this_thread::sleep_for(4s);
  bob.Resume();
  EXPECT_EQ(alice.Wait(30s), 0);
  EXPECT_EQ(bob.Wait(30s), 0);

  auto aliceBefore = alice.WaitForDump("before", 0ms);
  ASSERT_TRUE(aliceBefore);
  for (const auto& dump : {*aliceBefore, *bobBefore}) {
    EXPECT_EQ(dump["gameState"], "Playing");
    EXPECT_EQ(dump["player2Score"], 1);
    EXPECT_EQ(dump["currentPlayer"], "Player1") << "Alice took the hand-over";
    EXPECT_EQ(dump["isHandOverPending"], false);
  }
  ASSERT_EQ((*bobBefore)["itemsInScene"].size(), 1u);

  // Alice waits for Bob with a notice; her piece lands meanwhile, and the hand-over it offers
  // Bob cannot be tapped while he is away.
  auto away = alice.WaitForDump("away", 0ms);
  ASSERT_TRUE(away);
  EXPECT_EQ((*away)["scene"], 2);
  EXPECT_EQ((*away)["isOpponentAway"], true);
  EXPECT_EQ((*away)["isHandOverPending"], true) << (*away)["itemsInScene"].dump();
  EXPECT_EQ(Screens(*away)["connectionNotice"], true);
  EXPECT_EQ(Labels(*away)["tmpConnectionNotice"], "Bob lost the connection.\nWaiting for them to come back…");

  // Bob is back in the same room and the match went on from where it stood on Alice's device:
  // he took the hand-over he had missed and placed his piece, which reached Alice.
  EXPECT_TRUE(bob.LogHas("online: the connection dropped; reconnecting to the match"));
  EXPECT_TRUE(bob.LogHas("online: rejoined the match"));
  EXPECT_TRUE(bob.LogHas("online: match state from the other device"));
  auto aliceAfter = alice.WaitForDump("after", 0ms);
  auto bobAfter = bob.WaitForDump("after", 0ms);
  ASSERT_TRUE(aliceAfter && bobAfter);
  for (const auto& dump : {*aliceAfter, *bobAfter}) {
    EXPECT_EQ(dump["scene"], 2);
    EXPECT_EQ(dump["roomName"], (*aliceBefore)["roomName"]);
    EXPECT_EQ(dump["playerCount"], 2);
    EXPECT_EQ(dump["gameState"], "Playing");
    EXPECT_EQ(dump["player1Score"], 0);
    EXPECT_EQ(dump["player2Score"], 1);
    EXPECT_EQ(dump["currentPlayer"], "Player2") << "Bob placed last";
    EXPECT_EQ(dump["isHandOverPending"], true);
    EXPECT_EQ(Screens(dump)["connectionNotice"], false);
  }
  EXPECT_EQ((*bobAfter)["isReconnecting"], false);
  EXPECT_EQ((*aliceAfter)["isOpponentAway"], false);
  EXPECT_EQ(Screens(*aliceAfter)["btnTapIfReadyEnabled"], true) << "Alice moves next";
  EXPECT_EQ(Screens(*bobAfter)["btnTapIfReadyEnabled"], false);
  EXPECT_EQ((*aliceAfter)["myPlayerState"], "Player1");
  EXPECT_EQ((*bobAfter)["myPlayerState"], "Player2");
  // Bob's first piece is still in the pile where it lay, his second one beside it.
  ASSERT_EQ((*bobAfter)["itemsInScene"].size(), 2u);
  const nlohmann::json& pieceBefore = (*bobBefore)["itemsInScene"][0];
  const nlohmann::json& pieceAfter = (*bobAfter)["itemsInScene"][0];
  EXPECT_EQ(pieceAfter["alive"], true);
  EXPECT_NEAR(pieceAfter["x"].get<double>(), pieceBefore["x"].get<double>(), 0.3);
  EXPECT_NEAR(pieceAfter["y"].get<double>(), pieceBefore["y"].get<double>(), 0.3);
}

TEST_F(OnlineDisconnectTest, AFrozenDeviceBackTooLateLosesByForfeitAndReturnsToTheLobby) {
  ScriptBuilder aliceScript;
  ScriptBuilder bobScript;
  MeetInAMatch(aliceScript, bobScript);
  Turn(aliceScript, 3.6, false, 2);
  // The forfeit comes about 2.5 s after Bob is frozen, which this test does once it has read
  // the "placed" dump: a loaded machine reads it late.
  aliceScript.Dump(6.0, "placed").Dump(10.5, "forfeit");
  // The service is killed once Bob is in the lobby (about 12 s); Alice's lobby button then still
  // works on the first press.
  aliceScript.Dump(14.7, "service-gone").Press(15.0, "GotoLobby").Dump(17.0, "gone").Quit(17.2);
  // Bob is frozen from about 6.1 s to 11.1 s; the room gave his seat up at about 8.6 s.
  bobScript.Dump(12.5, "lobby").Quit(12.7);
  GameOptions options = DropOptions(roomd, 1500);
  options.seed = 41;
  ASSERT_TRUE(alice.Start(aliceScript, options));
  options.seed = 42;
  ASSERT_TRUE(bob.Start(bobScript, options));

  auto placed = alice.WaitForDump("placed", 20s);
  ASSERT_TRUE(placed);
  ASSERT_TRUE(bob.Pause());
  std::this_thread::sleep_for(5s);
  bob.Resume();
  auto bobLobby = bob.WaitForDump("lobby", 10s);
  roomd.Kill();
  EXPECT_EQ(alice.Wait(30s), 0);
  EXPECT_EQ(bob.Wait(30s), 0);

  EXPECT_EQ((*placed)["isHandOverPending"], true);
  // Alice has won the game by forfeit; no rematch is offered.
  auto forfeit = alice.WaitForDump("forfeit", 0ms);
  ASSERT_TRUE(forfeit);
  EXPECT_EQ((*forfeit)["scene"], 2);
  EXPECT_EQ((*forfeit)["hasOpponentLeft"], true);
  EXPECT_EQ((*forfeit)["gameState"], "GameOver");
  EXPECT_EQ((*forfeit)["player1Score"], 1);
  EXPECT_EQ((*forfeit)["player2Score"], 0);
  EXPECT_EQ(Screens(*forfeit)["gameoverScreen"], true);
  EXPECT_EQ(Screens(*forfeit)["btnRevenge"], false);
  EXPECT_EQ(Screens(*forfeit)["connectionNotice"], false);
  EXPECT_EQ(Labels(*forfeit)["winnerInfo"], "Bob did not come back.\nYou win by forfeit!\nAlice: 1\nvs\nBob: 0");

  // Bob's seat was gone: he is back in the lobby, which says why.
  ASSERT_TRUE(bobLobby);
  EXPECT_EQ((*bobLobby)["scene"], 1);
  EXPECT_EQ(Labels(*bobLobby)["joinFailed"], "The connection was lost for too long. The match is over.");
  EXPECT_EQ(Labels(*bobLobby)["tmpConnectionStatus"], "Ready! Create a room or join one");
  EXPECT_TRUE(bob.LogHas("online: the connection dropped; reconnecting to the match"));

  // With nobody left to play with, the lost service brings no reconnecting notice; one press
  // of the lobby button leaves the match screen.
  auto serviceGone = alice.WaitForDump("service-gone", 0ms);
  ASSERT_TRUE(serviceGone);
  EXPECT_EQ((*serviceGone)["scene"], 2);
  EXPECT_EQ((*serviceGone)["isReconnecting"], false);
  EXPECT_EQ(Screens(*serviceGone)["connectionNotice"], false);
  EXPECT_TRUE(alice.LogHas("Cause of Disconecton: ___-----___--->>> ClientTimeout"));
  auto gone = alice.WaitForDump("gone", 0ms);
  ASSERT_TRUE(gone);
  EXPECT_TRUE((*gone)["scene"] == 1 || (*gone)["scene"] == 0) << (*gone)["scene"];
}

}  // namespace
}  // namespace bq::test

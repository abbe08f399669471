// Online play end to end: one binquake-roomd and two headless games on loopback, driven by
// scripts. A room created by one player and joined by name by the other, the ready handshake,
// turns, losses on both devices with the same scores, the rematch with the other player
// beginning, the way back to the lobby; a random join that finds the open room, and the other
// player vanishing (the other device waits for him while the room keeps his seat, then wins by
// forfeit); the leave button; a random search that runs out of time and leaves a usable lobby.
//
// Timing: both games run paced to the wall clock. The second game is started only once the first
// has made its room (it needs the room's name), so its script's times are shifted by the first
// game's clock at that moment plus the time a game takes to start (measured on the first game, so
// that a loaded machine shifts both alike). Steps that wait for the other device are repeated
// over a window (a press that finds no usable control, or a drag before the piece is ready, does
// nothing), so the shift may be off by more than half a second.
#include <gtest/gtest.h>

#include <algorithm>

#include "e2e/support/TwoGames.h"

namespace bq::test {
namespace {

using namespace std::chrono_literals;

// One turn: taps over a window, then two drags (the second one catches a late piece).
constexpr double TURN_SECONDS = 2.5;

class OnlineMatchTest : public TwoGamesTest {
 protected:
  OnlineMatchTest() : TwoGamesTest("online-match", 60) {}
};

TEST_F(OnlineMatchTest, NamedRoomTurnsLossRematchAndBackToLobby) {
  // Alice's clock. Bob is started when Alice's room exists (about 1.2 s) and joins it 1 s into his
  // run; his start takes about half a second, so he is in the room at about 2.8 s.
  // The turns that follow a placed piece tap for longer: the pile before them may take seconds
  // to come to rest (longer on a loaded machine), and only then is the hand-over offered.
  constexpr int LATE_TAPS = 8;
  constexpr double LATE_WAIT = 0.4 * (LATE_TAPS - 3);
  const double S1 = 4.0, S2 = S1 + TURN_SECONDS, S3 = S2 + TURN_SECONDS;
  const double OVER1 = S3 + 2.6 + LATE_WAIT, REMATCH = OVER1 + 0.3;
  const double S4 = REMATCH + 2.3, OVER2 = S4 + 2.6 + LATE_WAIT, LOBBY = OVER2 + 0.4;
  ScriptBuilder aliceScript;
  aliceScript.Dump(0, "start")
      .Press(0.3, "PlayOnline")
      .Type(0.6, "nickname", "Alice")
      .Press(0.9, "JoinOrCreateRoom")
      .Dump(1.2, "created");
  aliceScript.Dump(S1 - 0.3, "handshake");
  Turn(aliceScript, S1, false);
  Turn(aliceScript, S3, true, LATE_TAPS);
  aliceScript.Dump(OVER1, "gameover1").Dump(REMATCH + 1.0, "rematch-one").Press(REMATCH + 1.4, "RestartGameOnlineMode");
  aliceScript.Dump(REMATCH + 2.0, "rematch").Dump(OVER2, "gameover2").Press(LOBBY, "GotoLobby");
  aliceScript.Dump(LOBBY + 1.6, "lobby").Quit(LOBBY + 1.8);
  ASSERT_TRUE(alice.Start(aliceScript, Options(11)));

  auto created = alice.WaitForDump("created", 10s);
  ASSERT_TRUE(created) << "Alice made no room";
  ASSERT_TRUE((*created)["RoomName"].is_string());
  const std::string roomName = (*created)["RoomName"];
  EXPECT_EQ(roomName.size(), 6u);
  EXPECT_TRUE(std::all_of(roomName.begin(), roomName.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) << roomName;
  EXPECT_EQ(Labels(*created)["roomName"], roomName) << "the creator sees the name to pass on";

  // Bob's clock runs behind Alice's by the time she has run, plus his start, taken to last as
  // long as hers did.
  auto aliceStart = alice.DumpArrival("start");
  ASSERT_TRUE(aliceStart);
  const double startUp = std::chrono::duration<double>(*aliceStart - alice.LaunchTime()).count();
  const double shift = std::chrono::duration<double>(std::chrono::steady_clock::now() - *aliceStart).count() + startUp;
  auto bobTime = [shift](double aliceTime) { return std::max(0.0, aliceTime - shift); };
  std::string typed = roomName;
  std::transform(typed.begin(), typed.end(), typed.begin(), [](unsigned char c) { return std::tolower(c); });
  ScriptBuilder bobScript;
  bobScript.Dump(0, "start").Press(0.3, "PlayOnline").Type(0.6, "nickname", "Bob").Type(0.8, "roomName", typed);
  bobScript.Press(1.0, "JoinOrCreateRoom").Dump(bobTime(S1 - 0.3), "handshake");
  Turn(bobScript, bobTime(S2), false);
  // Bob asks for the rematch first, twice: the second press must change nothing.
  bobScript.Dump(bobTime(OVER1), "gameover1").Press(bobTime(REMATCH), "RestartGameOnlineMode");
  bobScript.Press(bobTime(REMATCH + 0.3), "RestartGameOnlineMode").Dump(bobTime(REMATCH + 0.6), "rematch-one");
  bobScript.Dump(bobTime(REMATCH + 2.0), "rematch");
  Turn(bobScript, bobTime(S4), true, LATE_TAPS);
  // Alice leaves: Bob is told so on his game-over screen and takes its lobby button.
  bobScript.Dump(bobTime(OVER2), "gameover2")
      .Dump(bobTime(LOBBY + 1.0), "told")
      .Press(bobTime(LOBBY + 1.2), "GotoLobby");
  bobScript.Dump(bobTime(LOBBY + 2.4), "lobby").Quit(bobTime(LOBBY + 2.6));
  ASSERT_TRUE(bob.Start(bobScript, Options(23)));

  EXPECT_EQ(alice.Wait(60s), 0);
  EXPECT_EQ(bob.Wait(60s), 0);
  auto bobStart = bob.DumpArrival("start");
  ASSERT_TRUE(bobStart);
  const double deviation = std::chrono::duration<double>(*bobStart - *aliceStart).count() - shift;
  RecordProperty("bobClockDeviationMs", static_cast<int>(deviation * 1000));
  SCOPED_TRACE("Bob's clock was off the plan by " + std::to_string(deviation) + " s");

  // The handshake: the master client is Player1 and begins (the begin toggle is on by default).
  auto aliceReady = alice.WaitForDump("handshake", 0ms);
  auto bobReady = bob.WaitForDump("handshake", 0ms);
  ASSERT_TRUE(aliceReady && bobReady);
  EXPECT_EQ((*aliceReady)["scene"], 2);
  EXPECT_EQ((*bobReady)["scene"], 2);
  EXPECT_EQ((*aliceReady)["myPlayerState"], "Player1");
  EXPECT_EQ((*aliceReady)["isMaster"], true);
  EXPECT_EQ((*bobReady)["myPlayerState"], "Player2");
  EXPECT_EQ((*bobReady)["isMaster"], false);
  EXPECT_EQ((*aliceReady)["roomName"], roomName);
  EXPECT_EQ((*bobReady)["roomName"], roomName) << "joined by the name typed in lower case";
  EXPECT_EQ((*aliceReady)["remoteNickname"], "Bob");
  EXPECT_EQ((*bobReady)["remoteNickname"], "Alice");
  for (const auto& dump : {*aliceReady, *bobReady}) {
    EXPECT_EQ(dump["currentPlayer"], "Player1");
    EXPECT_EQ(Labels(dump)["tmpPlayer1"], "Alice");
    EXPECT_EQ(Labels(dump)["tmpPlayer2"], "Bob");
    EXPECT_EQ(Labels(dump)["playerInRoomGameOverScreen"], "in Room:\nAlice\nBob");
    EXPECT_EQ(Screens(dump)["btnTapIfReady"], true);
  }
  // Both devices show the same first piece of the order, seeded by the room.
  ASSERT_TRUE((*aliceReady)["nextPiecePreview"].is_string());
  EXPECT_EQ((*bobReady)["nextPiecePreview"], (*aliceReady)["nextPiecePreview"]);
  EXPECT_EQ((*aliceReady)["piecesDrawn"], 0);
  EXPECT_EQ((*bobReady)["piecesDrawn"], 0);
  EXPECT_EQ(Screens(*aliceReady)["btnTapIfReadyEnabled"], true) << "the beginner's device can tap";
  EXPECT_EQ(Screens(*bobReady)["btnTapIfReadyEnabled"], false) << "the other device names the beginner";
  EXPECT_EQ(Labels(*aliceReady)["tmpTapIfReady"], "Alice, your turn!\nTap when you are ready");
  EXPECT_EQ(Labels(*bobReady)["tmpTapIfReady"], "Alice moves next.\nWaiting for them…");

  // Three turns; Alice's second piece spills: she loses on both devices, once.
  auto aliceOver = alice.WaitForDump("gameover1", 0ms);
  auto bobOver = bob.WaitForDump("gameover1", 0ms);
  ASSERT_TRUE(aliceOver && bobOver);
  for (const auto& dump : {*aliceOver, *bobOver}) {
    EXPECT_EQ(dump["gameState"], "GameOver");
    EXPECT_EQ(dump["player1Score"], 0);
    EXPECT_EQ(dump["player2Score"], 1);
    EXPECT_EQ(Screens(dump)["gameoverScreen"], true);
    EXPECT_EQ(Screens(dump)["playScreen"], false);
    EXPECT_EQ(dump["player1Ready"], "questmark");
    EXPECT_EQ(dump["player2Ready"], "questmark");
    EXPECT_EQ(Labels(dump)["scorePlayer1"], "0");
    EXPECT_EQ(Labels(dump)["scorePlayer2"], "1");
  }
  EXPECT_EQ(Labels(*aliceOver)["winnerInfo"], "You lost!\nAlice: 0\nvs\nBob: 1");
  EXPECT_EQ(Labels(*aliceOver)["tmpRevenge"], "Revenge!");
  EXPECT_EQ(Labels(*bobOver)["winnerInfo"], "You won!\nAlice: 0\nvs\nBob: 1");
  EXPECT_EQ(Labels(*bobOver)["tmpRevenge"], "Beat them again");
  EXPECT_GE((*aliceOver)["itemsInScene"].size(), 2u) << "Alice placed a piece and spilled one";
  EXPECT_EQ((*aliceOver)["itemsInScene"][0]["name"], (*aliceReady)["nextPiecePreview"])
      << "the game's first piece is the one both devices showed";
  // Three turns begun on both devices: the same place in the order, the same piece next.
  EXPECT_EQ((*aliceOver)["piecesDrawn"], 3);
  EXPECT_EQ((*bobOver)["piecesDrawn"], 3);
  EXPECT_EQ((*bobOver)["nextPiece"], (*aliceOver)["nextPiece"]);
  EXPECT_GE((*bobOver)["itemsInScene"].size(), 1u);

  // Only Bob asked for the rematch (twice): both stay on the game-over screen, his mark a hook.
  auto aliceOne = alice.WaitForDump("rematch-one", 0ms);
  auto bobOne = bob.WaitForDump("rematch-one", 0ms);
  ASSERT_TRUE(aliceOne && bobOne);
  for (const auto& dump : {*aliceOne, *bobOne}) {
    EXPECT_EQ(Screens(dump)["gameoverScreen"], true);
    EXPECT_EQ(dump["player1Ready"], "questmark");
    EXPECT_EQ(dump["player2Ready"], "hook");
  }
  EXPECT_EQ((*bobOne)["itemsInScene"].size(), 0u) << "Bob's bin is cleared of his pieces";
  EXPECT_EQ(Screens(*bobOne)["btnRevengeInteractable"], false) << "the rematch button acts once";

  // Both asked: the next game starts with the other player (Bob) beginning, on both devices.
  auto aliceRematch = alice.WaitForDump("rematch", 0ms);
  auto bobRematch = bob.WaitForDump("rematch", 0ms);
  ASSERT_TRUE(aliceRematch && bobRematch);
  for (const auto& dump : {*aliceRematch, *bobRematch}) {
    EXPECT_EQ(dump["currentPlayer"], "Player2");
    EXPECT_EQ(dump["firstTurnByMasterPlayer"], false);
    EXPECT_EQ(Screens(dump)["gameoverScreen"], false);
    EXPECT_EQ(Screens(dump)["playScreen"], true);
    EXPECT_EQ(dump["player1Score"], 0);
    EXPECT_EQ(dump["player2Score"], 1);
  }
  EXPECT_EQ(Screens(*bobRematch)["btnTapIfReadyEnabled"], true);
  EXPECT_EQ(Screens(*aliceRematch)["btnTapIfReadyEnabled"], false);

  // Bob's first piece spills: the scores add up over both games.
  auto aliceOver2 = alice.WaitForDump("gameover2", 0ms);
  auto bobOver2 = bob.WaitForDump("gameover2", 0ms);
  ASSERT_TRUE(aliceOver2 && bobOver2);
  for (const auto& dump : {*aliceOver2, *bobOver2}) {
    EXPECT_EQ(dump["player1Score"], 1);
    EXPECT_EQ(dump["player2Score"], 1);
  }
  EXPECT_EQ(Labels(*aliceOver2)["winnerInfo"], "You won!\nAlice: 1\nvs\nBob: 1");
  EXPECT_EQ(Labels(*bobOver2)["winnerInfo"], "You lost!\nAlice: 1\nvs\nBob: 1");

  // Alice's lobby button: she leaves the room for good. Bob stays on his game-over screen, told
  // that she left, with no rematch to ask for, until he takes the lobby button too.
  auto bobTold = bob.WaitForDump("told", 0ms);
  ASSERT_TRUE(bobTold);
  EXPECT_EQ((*bobTold)["scene"], 2);
  EXPECT_EQ((*bobTold)["hasOpponentLeft"], true);
  EXPECT_EQ(Labels(*bobTold)["winnerInfo"], "Alice left the match.\nYou lost!\nAlice: 1\nvs\nBob: 1");
  EXPECT_EQ(Screens(*bobTold)["gameoverScreen"], true);
  EXPECT_EQ(Screens(*bobTold)["btnRevenge"], false);
  EXPECT_EQ((*bobTold)["player2Score"], 1) << "a game already over changes no score";
  auto aliceLobby = alice.WaitForDump("lobby", 0ms);
  auto bobLobby = bob.WaitForDump("lobby", 0ms);
  ASSERT_TRUE(aliceLobby && bobLobby);
  for (const auto& dump : {*aliceLobby, *bobLobby}) {
    EXPECT_EQ(dump["scene"], 1);
    EXPECT_EQ(Labels(dump)["tmpConnectionStatus"], "Ready! Create a room or join one");
  }
  EXPECT_EQ(Labels(*aliceLobby)["nickname"], "Alice") << "the stored nickname";
  EXPECT_TRUE(bob.LogHas("OnPlayerLeftRoom: Alice"));

  // One turn message per hand-over on both devices, and the events of the match.
  EXPECT_TRUE(alice.HasEvent("start_online_game", "RoomName", roomName));
  EXPECT_TRUE(bob.HasEvent("online_game_lost_game", "player", "Alice"));
  EXPECT_TRUE(alice.HasEvent("online_game_lost_game", "player", "Bob"));
  EXPECT_TRUE(alice.HasEvent("online_game_item_ready", "player", "Alice"));
  EXPECT_TRUE(bob.HasEvent("online_game_item_placed", "player", "Alice"))
      << "the copy's contact, through the remote call";
}

TEST_F(OnlineMatchTest, RandomJoinFindsTheOpenRoomAndTheOtherPlayerVanishing) {
  ScriptBuilder aliceScript;
  aliceScript.Press(0.3, "PlayOnline").Type(0.6, "nickname", "Alice").Press(0.9, "JoinOrCreateRoom");
  aliceScript.Dump(3.6, "match").Dump(5.2, "waiting").Dump(7.5, "after").Press(7.6, "GotoLobby");
  aliceScript.Dump(8.6, "lobby").Quit(8.7);
  ScriptBuilder bobScript;
  bobScript.Press(0.3, "PlayOnline").Type(0.6, "nickname", "Bob").Press(1.5, "JoinRandomRoom").Dump(1.8, "searching");
  // Bob's program ends without leaving the room: the service drops him after its time-out, and
  // the room keeps his seat for a second and a half.
  bobScript.Dump(3.6, "match").Quit(4.0);
  GameOptions aliceOptions = Options(5);
  aliceOptions.settings = {"roomService.playerTtlMs=1500"};
  ASSERT_TRUE(alice.Start(aliceScript, aliceOptions));
  ASSERT_TRUE(bob.Start(bobScript, Options(6)));
  EXPECT_EQ(alice.Wait(30s), 0);
  EXPECT_EQ(bob.Wait(30s), 0);

  auto searching = bob.WaitForDump("searching", 0ms);
  ASSERT_TRUE(searching);
  EXPECT_EQ((*searching)["isJoinRoomRoutineRunning"], true);
  EXPECT_EQ(Labels(*searching)["buttonJoinRoomText"], "Stop searching");
  auto aliceMatch = alice.WaitForDump("match", 0ms);
  auto bobMatch = bob.WaitForDump("match", 0ms);
  ASSERT_TRUE(aliceMatch && bobMatch);
  EXPECT_EQ((*aliceMatch)["scene"], 2);
  EXPECT_EQ((*bobMatch)["scene"], 2);
  EXPECT_EQ((*bobMatch)["roomName"], (*aliceMatch)["roomName"]);
  EXPECT_EQ((*aliceMatch)["isMaster"], true);
  EXPECT_EQ((*bobMatch)["isMaster"], false);
  EXPECT_EQ((*bobMatch)["remoteNickname"], "Alice");
  EXPECT_TRUE(bob.LogHas("Time29"));
  EXPECT_TRUE(bob.LogHas("Player Bob joined room "));

  // While the room keeps Bob's seat, Alice is told that he is away.
  auto waiting = alice.WaitForDump("waiting", 0ms);
  ASSERT_TRUE(waiting);
  EXPECT_EQ((*waiting)["isOpponentAway"], true);
  EXPECT_EQ(Screens(*waiting)["connectionNotice"], true);
  EXPECT_EQ(Labels(*waiting)["tmpConnectionNotice"], "Bob lost the connection.\nWaiting for them to come back…");
  EXPECT_EQ(Screens(*waiting)["btnTapIfReadyEnabled"], false) << "no first tap while he cannot see it";
  // He does not come back: Alice wins the game by forfeit and goes back to the lobby with one press.
  auto after = alice.WaitForDump("after", 0ms);
  ASSERT_TRUE(after);
  EXPECT_EQ((*after)["scene"], 2);
  EXPECT_EQ((*after)["hasOpponentLeft"], true);
  EXPECT_EQ((*after)["player1Score"], 1);
  EXPECT_EQ(Screens(*after)["connectionNotice"], false);
  EXPECT_EQ(Screens(*after)["gameoverScreen"], true);
  EXPECT_EQ(Labels(*after)["winnerInfo"], "Bob did not come back.\nYou win by forfeit!\nAlice: 1\nvs\nBob: 0");
  EXPECT_TRUE(alice.LogHas("OnPlayerLeftRoom: Bob"));
  auto lobby = alice.WaitForDump("lobby", 0ms);
  ASSERT_TRUE(lobby);
  EXPECT_EQ((*lobby)["scene"], 1);
  EXPECT_TRUE(alice.LogHas("OnLeftRoom: the room was left"));
}

TEST_F(OnlineMatchTest, TheLeaveButtonEndsTheMatchForBothWithAForfeit) {
  ScriptBuilder aliceScript;
  aliceScript.Press(0.3, "PlayOnline").Type(0.6, "nickname", "Alice").Press(0.9, "JoinOrCreateRoom");
  aliceScript.Press(3.6, "ContineuNextPlayer").Press(4.0, "ContineuNextPlayer");
  aliceScript.Dump(5.6, "told").Press(5.8, "GotoLobby").Dump(7.0, "lobby").Quit(7.2);
  ScriptBuilder bobScript;
  bobScript.Press(0.3, "PlayOnline").Type(0.6, "nickname", "Bob").Press(1.5, "JoinRandomRoom");
  // Bob leaves in the middle of Alice's turn, with the leave button of the play screen.
  bobScript.Dump(4.6, "playing").Press(4.8, "LeaveMatch").Dump(5.6, "left").Quit(5.8);
  ASSERT_TRUE(alice.Start(aliceScript, Options(7)));
  ASSERT_TRUE(bob.Start(bobScript, Options(8)));
  EXPECT_EQ(alice.Wait(30s), 0);
  EXPECT_EQ(bob.Wait(30s), 0);

  auto playing = bob.WaitForDump("playing", 0ms);
  ASSERT_TRUE(playing);
  EXPECT_EQ((*playing)["gameState"], "Playing");
  EXPECT_EQ((*playing)["currentPlayer"], "Player1");
  auto left = bob.WaitForDump("left", 0ms);
  ASSERT_TRUE(left);
  EXPECT_EQ((*left)["scene"], 1) << "the leaver is back in the lobby";
  // Alice is told at once (no waiting for a rejoin) and wins the game by forfeit.
  auto told = alice.WaitForDump("told", 0ms);
  ASSERT_TRUE(told);
  EXPECT_EQ((*told)["scene"], 2);
  EXPECT_EQ((*told)["isOpponentAway"], false);
  EXPECT_EQ((*told)["hasOpponentLeft"], true);
  EXPECT_EQ((*told)["player1Score"], 1);
  EXPECT_EQ(Screens(*told)["gameoverScreen"], true);
  EXPECT_EQ(Screens(*told)["btnRevenge"], false);
  EXPECT_EQ(Labels(*told)["winnerInfo"], "Bob left the match.\nYou win by forfeit!\nAlice: 1\nvs\nBob: 0");
  auto lobby = alice.WaitForDump("lobby", 0ms);
  ASSERT_TRUE(lobby);
  EXPECT_EQ((*lobby)["scene"], 1);
}

// One game with nothing open, paced to the clock with a short search time: the search finds no
// room, opens its own and waits there, looks again now and then, and at the end of its time leaves
// its room and returns the lobby to ready, saying that nobody came.
TEST_F(OnlineMatchTest, RandomSearchRunsOutOfTime) {
  ScriptBuilder script;
  script.Press(0.3, "PlayOnline").Press(1.5, "JoinRandomRoom").Dump(4.0, "searching").Dump(9.5, "after").Quit(9.7);
  GameOptions options = Options(9);
  options.settings.push_back("joiningRoomTimeout=6");
  ASSERT_TRUE(alice.Start(script, options));
  EXPECT_EQ(alice.Wait(30s), 0);

  std::vector<std::string> counted;
  for (const std::string& line : alice.LogLines()) {
    if (line.rfind("[info] Time", 0) == 0) counted.push_back(line.substr(7));
  }
  std::vector<std::string> expected;
  for (int left = 5; left >= 0; --left) expected.push_back("Time" + std::to_string(left));
  EXPECT_EQ(counted, expected);
  EXPECT_TRUE(alice.LogHas("Joining room failed because of "));
  EXPECT_TRUE(alice.LogHas("Create a Room")) << "no open room: the search opens one";

  auto searching = alice.WaitForDump("searching", 0ms);
  ASSERT_TRUE(searching);
  EXPECT_EQ((*searching)["isJoinRoomRoutineRunning"], true);
  EXPECT_EQ((*searching)["isWaitingInSearchRoom"], true);
  EXPECT_TRUE(searching->contains("currentRoom")) << "it waits in its own room";
  EXPECT_EQ((*searching)["controls"]["btnCreateRoom"], false);
  EXPECT_EQ(Labels(*searching)["buttonJoinRoomText"], "Stop searching");
  auto after = alice.WaitForDump("after", 0ms);
  ASSERT_TRUE(after);
  EXPECT_EQ((*after)["isJoinRoomRoutineRunning"], false);
  EXPECT_EQ((*after)["RoomJoiningTimeout"], 0);
  EXPECT_EQ((*after)["scene"], 1);
  EXPECT_FALSE(after->contains("currentRoom")) << "its room is left";
  EXPECT_EQ(Labels(*after)["joinFailed"], "No opponent turned up in time. Try again or create a room.");
  EXPECT_EQ(Labels(*after)["tmpConnectionStatus"], "Ready! Create a room or join one");
  EXPECT_EQ(Labels(*after)["buttonJoinRoomText"], "Random opponent");
  EXPECT_EQ((*after)["controls"]["btnCreateRoom"], true);
  EXPECT_EQ((*after)["controls"]["btnJoinRoom"], true);
  EXPECT_EQ((*after)["controls"]["roomName"], true);
}

}  // namespace
}  // namespace bq::test

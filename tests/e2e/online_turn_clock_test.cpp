// The turn clock online, end to end: one binquake-roomd and two headless games paced to the wall
// clock. Bob takes his piece up and holds it; the master client's (Alice's) clock runs out 20 s
// after the piece came into his hands, and the piece drops where he held it on both devices; the
// turn then goes on to Alice. Meanwhile both devices show the same time left: read against the
// test's own clock (the moment each dump arrives plus the seconds it shows), the two deadlines
// agree within a tolerance. Bob then lets two more turns run out, one whose hand-over he never
// taps (his device takes it after 20 s, and its clock runs out too) and one more held piece: the
// third miss in a row forfeits the game, with the same result on both devices.
#include <gtest/gtest.h>

#include <cmath>

#include "e2e/support/TwoGames.h"

namespace bq::test {
namespace {

using namespace std::chrono_literals;

constexpr float HOLD_X = 0.4f, HOLD_Y = 2.4f;
// Both devices count the same deadline: the difference is the room's delivery and the pipe's.
constexpr double SAME_DEADLINE_TOLERANCE = 0.35;

// The moment (the test's steady clock, in seconds) a device's clock shows for the end of the turn:
// when the dump arrived plus the time it showed left.
double Deadline(const nlohmann::json& dump, std::chrono::steady_clock::time_point arrival) {
  return std::chrono::duration<double>(arrival.time_since_epoch()).count() +
         dump["turnClock"]["secondsLeft"].get<double>();
}

class OnlineTurnClockTest : public TwoGamesTest {
 protected:
  OnlineTurnClockTest() : TwoGamesTest("online-turn-clock", 60) {}

  // Both devices show the same end of the turn in the dumps with this label (what each showed and
  // how far apart the two deadlines were goes into the test's record).
  void ExpectSameDeadline(const std::string& label) {
    auto aliceDump = alice.WaitForDump(label, std::chrono::milliseconds(0));
    auto bobDump = bob.WaitForDump(label, std::chrono::milliseconds(0));
    auto aliceAt = alice.DumpArrival(label);
    auto bobAt = bob.DumpArrival(label);
    ASSERT_TRUE(aliceDump && bobDump && aliceAt && bobAt) << label;
    double aliceLeft = (*aliceDump)["turnClock"]["secondsLeft"].get<double>();
    double bobLeft = (*bobDump)["turnClock"]["secondsLeft"].get<double>();
    double difference = Deadline(*aliceDump, *aliceAt) - Deadline(*bobDump, *bobAt);
    RecordProperty("deadline-" + label, "Alice " + std::to_string(aliceLeft) + " s left, Bob " +
                                            std::to_string(bobLeft) + " s; the deadlines " +
                                            std::to_string(std::lround(difference * 1000)) + " ms apart");
    EXPECT_NEAR(difference, 0.0, SAME_DEADLINE_TOLERANCE)
        << label << ": Alice shows " << aliceLeft << " s left, Bob " << bobLeft << " s";
  }
};

// The last piece of the other device as this device shows it.
const nlohmann::json* LastCopy(const nlohmann::json& dump) {
  const nlohmann::json& copies = dump["remotePieces"];
  return copies.empty() ? nullptr : &copies.back();
}

TEST_F(OnlineTurnClockTest, ThreeTurnsRunOutOnTheMastersClockForfeitTheGameOnBothDevices) {
  ScriptBuilder aliceScript;
  ScriptBuilder bobScript;
  MeetInAMatch(aliceScript, bobScript);
  // Alice begins and drops her piece on the floor; Bob takes the hand-over at about 8 s, his
  // piece comes into his hands at about 8.7 s and he holds it from 10 s on.
  Turn(aliceScript, 3.6, false, 2);
  for (double tap : {8.0, 8.4, 8.8}) bobScript.Press(tap, "ContineuNextPlayer");
  bobScript.Touch(10.0, "began", SPAWN_X, SPAWN_Y).Touch(10.2, "moved", HOLD_X, HOLD_Y);
  for (ScriptBuilder* script : {&aliceScript, &bobScript}) {
    script->Dump(14.0, "sync-1").Dump(22.0, "sync-2").Dump(27.3, "held").Dump(31.5, "dropped");
  }
  bobScript.Touch(30.0, "ended", -HOLD_X, HOLD_Y);
  aliceScript.Dump(34.5, "next");
  bobScript.Dump(34.5, "next");
  // Alice plays her piece at about 36 s and her pile rests by about 38 s; Bob never taps that
  // hand-over: at about 58 s his device takes the turn, and its clock runs out at about 79 s.
  Turn(aliceScript, 35.0, false, 2);
  for (ScriptBuilder* script : {&aliceScript, &bobScript}) {
    script->Dump(50.0, "untaken").Dump(68.0, "taken").Dump(84.0, "second-miss");
  }
  // Alice plays at about 86 s; Bob taps his hand-over at about 92 s and holds the piece from 94 s
  // until his third miss at about 113 s.
  Turn(aliceScript, 86.0, false, 2);
  for (double tap : {92.0, 92.4, 92.8}) bobScript.Press(tap, "ContineuNextPlayer");
  bobScript.Touch(94.0, "began", SPAWN_X, SPAWN_Y).Touch(94.2, "moved", HOLD_X, HOLD_Y);
  bobScript.Dump(104.0, "third-turn");
  aliceScript.Dump(104.0, "third-turn");
  bobScript.Touch(117.0, "ended", -HOLD_X, HOLD_Y);
  aliceScript.Dump(118.0, "over").Quit(118.2);
  bobScript.Dump(118.0, "over").Quit(118.2);
  ASSERT_TRUE(alice.Start(aliceScript, Options(41)));
  ASSERT_TRUE(bob.Start(bobScript, Options(42)));
  EXPECT_EQ(alice.Wait(150s), 0);
  EXPECT_EQ(bob.Wait(150s), 0);

  // Bob's turn is timed on both devices, by the same deadline.
  for (const char* label : {"sync-1", "sync-2"}) {
    SCOPED_TRACE(label);
    auto aliceDump = alice.WaitForDump(label, 0ms);
    auto bobDump = bob.WaitForDump(label, 0ms);
    auto aliceAt = alice.DumpArrival(label);
    auto bobAt = bob.DumpArrival(label);
    ASSERT_TRUE(aliceDump && bobDump && aliceAt && bobAt);
    for (const auto& dump : {*aliceDump, *bobDump}) {
      EXPECT_EQ(dump["currentPlayer"], "Player2");
      EXPECT_EQ(dump["turnClock"]["running"], true);
      EXPECT_EQ(dump["turnClock"]["player"], "Player2");
      EXPECT_EQ(dump["turnClockHud"]["shown"], true);
    }
    EXPECT_EQ((*bobDump)["isTochControlActive"], true) << "Bob holds his piece";
    double aliceLeft = (*aliceDump)["turnClock"]["secondsLeft"].get<double>();
    EXPECT_GT(aliceLeft, 0.5);
    EXPECT_LT(aliceLeft, 20.0);
    ExpectSameDeadline(label);
  }

  // Shortly before the end the piece is where Bob holds it, on his device and on Alice's.
  auto aliceHeld = alice.WaitForDump("held", 0ms);
  auto bobHeld = bob.WaitForDump("held", 0ms);
  ASSERT_TRUE(aliceHeld && bobHeld);
  ASSERT_FALSE((*bobHeld)["itemsInScene"].empty());
  const nlohmann::json& bobPiece = (*bobHeld)["itemsInScene"].back();
  EXPECT_NEAR(bobPiece["x"].get<double>(), HOLD_X, 0.1);
  EXPECT_NEAR(bobPiece["y"].get<double>(), HOLD_Y, 0.1);
  const nlohmann::json* copy = LastCopy(*aliceHeld);
  ASSERT_NE(copy, nullptr) << "Alice shows Bob's piece";
  EXPECT_NEAR((*copy)["x"].get<double>(), HOLD_X, 0.1);
  EXPECT_NEAR((*copy)["y"].get<double>(), HOLD_Y, 0.1);
  EXPECT_EQ((*bobHeld)["turnClock"]["running"], true);

  // The master's clock ran out: the piece fell from where it was held into the bin, on both
  // devices, and the finger that stayed down no longer moved it. The miss is Bob's on both.
  auto aliceDropped = alice.WaitForDump("dropped", 0ms);
  auto bobDropped = bob.WaitForDump("dropped", 0ms);
  ASSERT_TRUE(aliceDropped && bobDropped);
  EXPECT_EQ((*bobDropped)["isTochControlActive"], false);
  const nlohmann::json& bobLanded = (*bobDropped)["itemsInScene"].back();
  EXPECT_LT(bobLanded["y"].get<double>(), 0.0);
  EXPECT_NEAR(bobLanded["x"].get<double>(), HOLD_X, 0.35);
  const nlohmann::json* copyLanded = LastCopy(*aliceDropped);
  ASSERT_NE(copyLanded, nullptr);
  EXPECT_LT((*copyLanded)["y"].get<double>(), 0.0);
  EXPECT_NEAR((*copyLanded)["x"].get<double>(), bobLanded["x"].get<double>(), 0.15);
  for (const auto& dump : {*aliceDropped, *bobDropped}) {
    EXPECT_EQ(dump["gameState"], "Playing") << "one miss does not end the game";
    EXPECT_EQ(dump["turnClock"]["player2Misses"], 1);
    EXPECT_EQ(dump["turnClock"]["player1Misses"], 0);
  }
  EXPECT_TRUE(alice.LogHas("turn clock: Player2 ran out of time (1 in a row)"));
  EXPECT_TRUE(bob.LogHas("turn clock: Player2 ran out of time (1 in a row)"));

  // The dropped piece counts as Bob's placement: Alice moves next.
  auto aliceNext = alice.WaitForDump("next", 0ms);
  auto bobNext = bob.WaitForDump("next", 0ms);
  ASSERT_TRUE(aliceNext && bobNext);
  EXPECT_EQ((*aliceNext)["isHandOverPending"], true);
  EXPECT_EQ(Screens(*aliceNext)["btnTapIfReadyEnabled"], true);
  EXPECT_EQ(Screens(*bobNext)["btnTapIfReadyEnabled"], false);

  // Bob leaves the next hand-over untaken: it waits for him, untimed on his side, until the
  // master's 20 s are up; then his device takes it and his piece's clock runs on both devices.
  auto aliceUntaken = alice.WaitForDump("untaken", 0ms);
  auto bobUntaken = bob.WaitForDump("untaken", 0ms);
  ASSERT_TRUE(aliceUntaken && bobUntaken);
  for (const auto& dump : {*aliceUntaken, *bobUntaken}) {
    EXPECT_EQ(dump["isHandOverPending"], true);
    EXPECT_EQ(dump["currentPlayer"], "Player1");
    EXPECT_EQ(dump["turnClock"]["running"], false);
  }
  EXPECT_EQ(Screens(*bobUntaken)["btnTapIfReadyEnabled"], true) << "the hand-over is Bob's to tap";
  auto aliceTaken = alice.WaitForDump("taken", 0ms);
  auto bobTaken = bob.WaitForDump("taken", 0ms);
  ASSERT_TRUE(aliceTaken && bobTaken);
  for (const auto& dump : {*aliceTaken, *bobTaken}) {
    EXPECT_EQ(dump["isHandOverPending"], false);
    EXPECT_EQ(dump["currentPlayer"], "Player2");
    EXPECT_EQ(dump["turnClock"]["running"], true);
    EXPECT_EQ(dump["turnClock"]["player"], "Player2");
    EXPECT_EQ(dump["turnClock"]["player2Misses"], 1);
  }
  EXPECT_TRUE(alice.LogHas("online: nobody tapped the hand-over in time; Player2 takes the turn"));
  ExpectSameDeadline("taken");
  auto aliceSecond = alice.WaitForDump("second-miss", 0ms);
  auto bobSecond = bob.WaitForDump("second-miss", 0ms);
  ASSERT_TRUE(aliceSecond && bobSecond);
  for (const auto& dump : {*aliceSecond, *bobSecond}) {
    EXPECT_EQ(dump["gameState"], "Playing");
    EXPECT_EQ(dump["turnClock"]["player2Misses"], 2);
    EXPECT_EQ(dump["isHandOverPending"], true) << "the piece that hung at the spawn point dropped and landed";
  }
  EXPECT_TRUE(bob.LogHas("turn clock: Player2 ran out of time (2 in a row)"));

  // The third turn Bob holds his piece through: the third miss in a row forfeits the game, and
  // both devices show the same result and scores.
  auto aliceThird = alice.WaitForDump("third-turn", 0ms);
  auto bobThird = bob.WaitForDump("third-turn", 0ms);
  ASSERT_TRUE(aliceThird && bobThird);
  EXPECT_EQ((*bobThird)["isTochControlActive"], true) << "Bob holds his piece";
  for (const auto& dump : {*aliceThird, *bobThird}) {
    EXPECT_EQ(dump["turnClock"]["running"], true);
    EXPECT_EQ(dump["turnClock"]["player"], "Player2");
  }
  ExpectSameDeadline("third-turn");
  auto aliceOver = alice.WaitForDump("over", 0ms);
  auto bobOver = bob.WaitForDump("over", 0ms);
  ASSERT_TRUE(aliceOver && bobOver);
  for (const auto& dump : {*aliceOver, *bobOver}) {
    EXPECT_EQ(dump["gameState"], "GameOver");
    EXPECT_EQ(dump["turnClock"]["player2Misses"], 3);
    EXPECT_EQ(dump["turnClock"]["running"], false);
    EXPECT_EQ(Labels(dump)["scorePlayer1"], "1");
    EXPECT_EQ(Labels(dump)["scorePlayer2"], "0");
  }
  EXPECT_EQ(Labels(*aliceOver)["winnerInfo"],
            "You win by forfeit!\nBob ran out of time three turns in a row\nAlice: 1\nvs\nBob: 0");
  EXPECT_EQ(Labels(*bobOver)["winnerInfo"],
            "You lost!\nBob ran out of time three turns in a row\nAlice: 1\nvs\nBob: 0");
  EXPECT_TRUE(alice.LogHas("online: Player2 forfeits the game on the turn clock"));
  EXPECT_TRUE(bob.LogHas("online: Player2 forfeits the game on the turn clock"));
}

}  // namespace
}  // namespace bq::test

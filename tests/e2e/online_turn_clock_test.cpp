// The turn clock online, end to end: one binquake-roomd and two headless games paced to the wall
// clock. Bob takes his piece up and holds it; the master client's (Alice's) clock runs out 20 s
// after the piece came into his hands, and the piece drops where he held it on both devices; the
// turn then goes on to Alice. Meanwhile both devices show the same time left: read against the
// test's own clock (the moment each dump arrives plus the seconds it shows), the two deadlines
// agree within a tolerance.
#include <gtest/gtest.h>

#include <cmath>

#include "e2e/support/TwoGames.h"

namespace bq::test {
namespace {

using namespace std::chrono_literals;

constexpr float HOLD_X = 0.4f, HOLD_Y = 2.4f;
// Both devices count the same deadline: the difference is the room's delivery and the pipe's.
constexpr double SAME_DEADLINE_TOLERANCE = 0.35;

class OnlineTurnClockTest : public TwoGamesTest {
 protected:
  OnlineTurnClockTest() : TwoGamesTest("online-turn-clock", 60) {}
};

// The last piece of the other device as this device shows it.
const nlohmann::json* LastCopy(const nlohmann::json& dump) {
  const nlohmann::json& copies = dump["remotePieces"];
  return copies.empty() ? nullptr : &copies.back();
}

TEST_F(OnlineTurnClockTest, TheMastersClockDropsTheHeldPieceOnBothDevices) {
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
  aliceScript.Dump(34.5, "next").Quit(34.7);
  bobScript.Dump(34.5, "next").Quit(34.7);
  ASSERT_TRUE(alice.Start(aliceScript, Options(41)));
  ASSERT_TRUE(bob.Start(bobScript, Options(42)));
  EXPECT_EQ(alice.Wait(60s), 0);
  EXPECT_EQ(bob.Wait(60s), 0);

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
    double bobLeft = (*bobDump)["turnClock"]["secondsLeft"].get<double>();
    EXPECT_GT(aliceLeft, 0.5);
    EXPECT_LT(aliceLeft, 20.0);
    double aliceDeadline = std::chrono::duration<double>(aliceAt->time_since_epoch()).count() + aliceLeft;
    double bobDeadline = std::chrono::duration<double>(bobAt->time_since_epoch()).count() + bobLeft;
    EXPECT_NEAR(aliceDeadline, bobDeadline, SAME_DEADLINE_TOLERANCE)
        << "Alice shows " << aliceLeft << " s left, Bob " << bobLeft << " s";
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
}

}  // namespace
}  // namespace bq::test

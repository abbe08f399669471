// The lobby end to end: one binquake-roomd and headless games on loopback, paced to the clock.
// Two players who press the random-opponent button at the same moment meet in one room (one of
// them with a nickname of nineteen accented letters, two bytes each); a service that does not
// answer and a malformed address are explained in the lobby; an address stored in the lobby is
// used at the next start.
#include <gtest/gtest.h>

#include <fstream>

#include "e2e/support/TwoGames.h"

namespace bq::test {
namespace {

using namespace std::chrono_literals;

class OnlineLobbyFlowTest : public TwoGamesTest {
 protected:
  OnlineLobbyFlowTest() : TwoGamesTest("online-lobby", 40) {}

  static std::string Repeated(const std::string& letter, int times) {
    std::string text;
    for (int count = 0; count < times; ++count) text += letter;
    return text;
  }
};

TEST_F(OnlineLobbyFlowTest, TwoRandomSearchersWhoPressAtOnceMeetInOneRoom) {
  // Both press at 1.5 s: their first attempts find nothing, so each opens a room; the one who
  // looks again first moves to the other's room, and the match begins on both.
  const std::string accented = Repeated("\u00e9", 19);
  ScriptBuilder aliceScript;
  aliceScript.Press(0.3, "PlayOnline")
      .Type(0.6, "nickname", accented)
      .Press(1.5, "JoinRandomRoom")
      .Dump(1.7, "searching");
  aliceScript.Dump(9.0, "match").Quit(9.3);
  ScriptBuilder bobScript;
  bobScript.Press(0.3, "PlayOnline")
      .Type(0.6, "nickname", "Bob")
      .Press(1.5, "JoinRandomRoom")
      .Dump(9.0, "match")
      .Quit(9.3);
  ASSERT_TRUE(alice.Start(aliceScript, Options(31)));
  ASSERT_TRUE(bob.Start(bobScript, Options(47)));
  EXPECT_EQ(alice.Wait(30s), 0);
  EXPECT_EQ(bob.Wait(30s), 0);

  auto searching = alice.WaitForDump("searching", 0ms);
  ASSERT_TRUE(searching);
  EXPECT_EQ(Labels(*searching)["nickname"], Repeated("\u00e9", 16)) << "the field keeps to the service's 32 bytes";
  auto aliceMatch = alice.WaitForDump("match", 0ms);
  auto bobMatch = bob.WaitForDump("match", 0ms);
  ASSERT_TRUE(aliceMatch && bobMatch);
  EXPECT_EQ((*aliceMatch)["scene"], 2);
  EXPECT_EQ((*bobMatch)["scene"], 2);
  ASSERT_TRUE((*aliceMatch)["roomName"].is_string());
  EXPECT_EQ((*aliceMatch)["roomName"], (*bobMatch)["roomName"]);
  EXPECT_NE((*aliceMatch)["isMaster"], (*bobMatch)["isMaster"]);
  EXPECT_EQ((*bobMatch)["remoteNickname"], Repeated("\u00e9", 16));
  EXPECT_EQ((*aliceMatch)["remoteNickname"], "Bob");
  EXPECT_TRUE(alice.LogHas("Create a Room") || bob.LogHas("Create a Room")) << "one of them opened the room";
}

TEST_F(OnlineLobbyFlowTest, ABadServerIsExplainedAndAStoredOneIsUsedAtTheNextStart) {
  // Nothing answers at port 1: the lobby says so and stays. A malformed address is explained; a
  // good one is stored, for the next start, as the start named the service.
  ScriptBuilder script;
  script.Press(0.3, "PlayOnline").Dump(3.0, "unreachable");
  script.Type(3.2, "serverAddress", "my host").Dump(3.4, "malformed");
  script.Type(3.6, "serverAddress", roomd.Address()).Dump(3.8, "stored").Quit(4.0);
  GameOptions options;
  options.roomService = "127.0.0.1:1";
  options.seed = 3;
  options.settings.push_back("roomService.connectTimeoutMs=800");
  ASSERT_TRUE(alice.Start(script, options));
  EXPECT_EQ(alice.Wait(30s), 0);
  auto unreachable = alice.WaitForDump("unreachable", 0ms);
  ASSERT_TRUE(unreachable);
  EXPECT_EQ((*unreachable)["scene"], 1) << "the player stays in the lobby";
  EXPECT_EQ(Labels(*unreachable)["joinFailed"], "No game server answers at 127.0.0.1:1.");
  EXPECT_EQ((*unreachable)["controls"]["btnCreateRoom"], false);
  auto malformed = alice.WaitForDump("malformed", 0ms);
  ASSERT_TRUE(malformed);
  EXPECT_EQ(Labels(*malformed)["joinFailed"], "\u201cmy host\u201d is not a server address. Write HOST or HOST:PORT.");
  auto stored = alice.WaitForDump("stored", 0ms);
  ASSERT_TRUE(stored);
  EXPECT_EQ(Labels(*stored)["joinFailed"],
            "Saved for the next start. Until then the game keeps 127.0.0.1:1, given at start.");
  EXPECT_EQ((*stored)["serverInUse"], "127.0.0.1:1");

  // The next start names no service: the stored one is used, and nothing is started here.
  GameProcess again{"alice-again", folder.Path() / "alice"};
  ScriptBuilder next;
  next.Press(0.3, "PlayOnline").Dump(2.5, "lobby").Quit(2.7);
  GameOptions plain;
  plain.seed = 4;
  ASSERT_TRUE(again.Start(next, plain));
  EXPECT_EQ(again.Wait(30s), 0);
  auto lobby = again.WaitForDump("lobby", 0ms);
  ASSERT_TRUE(lobby);
  EXPECT_EQ((*lobby)["serverInUse"], roomd.Address());
  EXPECT_EQ(Labels(*lobby)["serverAddress"], roomd.Address());
  EXPECT_EQ(Labels(*lobby)["tmpConnectionStatus"], "Ready! Create a room or join one");
  EXPECT_EQ(Labels(*lobby)["joinFailed"], "");
}

}  // namespace
}  // namespace bq::test

#pragma once
// What the end-to-end runs of two games share: the places a scripted turn drags a piece to, a
// turn's script, reading a dump's screens and labels, and a fixture with one binquake-roomd and two
// game processes in a test folder of their own that adds the tail of each game's log to a failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/support/GameProcess.h"
#include "e2e/support/RoomdProcess.h"

namespace bq::test {

// Where a new piece hangs (the spawn point), the bin's floor, and a place in the loss zone beside
// the bin, in world units. A piece dragged onto the floor is placed at that contact.
inline constexpr float SPAWN_X = 0, SPAWN_Y = 2.9f;
inline constexpr float FLOOR_X = 0, FLOOR_Y = -1.1f;
inline constexpr float OUTSIDE_X = -2.2f, OUTSIDE_Y = 0.0f;

// One turn from `start`: `taps` presses of the hand-over 0.4 s apart, then two drags to the floor
// or out of the bin (the second one catches a late piece).
inline void Turn(ScriptBuilder& script, double start, bool spill, int taps = 3) {
  for (int tap = 0; tap < taps; ++tap) script.Press(start + 0.4 * tap, "ContineuNextPlayer");
  float toX = spill ? OUTSIDE_X : FLOOR_X;
  float toY = spill ? OUTSIDE_Y : FLOOR_Y;
  // The drags follow the taps: a turn with more taps waits longer for its piece.
  const double drag = start + std::max(1.0, 0.4 * taps - 0.2);
  script.Drag(drag, SPAWN_X, SPAWN_Y, toX, toY, 0.35).Drag(drag + 0.6, SPAWN_X, SPAWN_Y, toX, toY, 0.35);
}

// Alice creates a room and Bob finds it by a random search; the match starts at about 3 s and
// Alice begins. For two games started together.
inline void MeetInAMatch(ScriptBuilder& alice, ScriptBuilder& bob) {
  alice.Press(0.3, "PlayOnline").Type(0.6, "nickname", "Alice").Press(0.9, "JoinOrCreateRoom");
  bob.Press(0.3, "PlayOnline").Type(0.6, "nickname", "Bob").Press(1.5, "JoinRandomRoom");
}

inline nlohmann::json Labels(const nlohmann::json& dump) { return dump.value("labels", nlohmann::json::object()); }
inline nlohmann::json Screens(const nlohmann::json& dump) { return dump.value("screens", nlohmann::json::object()); }

// The last `lines` lines of a game's log (all of them for 0), one a line.
inline std::string LogTail(GameProcess& game, std::size_t lines = 0) {
  std::vector<std::string> all = game.LogLines();
  std::size_t from = lines == 0 || all.size() <= lines ? 0 : all.size() - lines;
  std::string tail;
  for (std::size_t index = from; index < all.size(); ++index) tail += all[index] + "\n";
  return tail;
}

class TwoGamesTest : public ::testing::Test {
 protected:
  TwoGamesTest(const std::string& folderName, std::size_t logLinesOnFailure)
      : folder(folderName), logLinesOnFailure_(logLinesOnFailure) {}

  void SetUp() override { ASSERT_TRUE(roomd.Start()) << roomd.ReadLog(); }

  void TearDown() override {
    if (!HasFailure()) return;
    for (GameProcess* game : {&alice, &bob}) {
      ADD_FAILURE() << game->Name() << " log (last lines, folder " << folder.Path() << "):\n"
                    << LogTail(*game, logLinesOnFailure_);
    }
  }

  GameOptions Options(std::uint64_t seed) const {
    GameOptions options;
    options.roomService = roomd.Address();
    options.seed = seed;
    return options;
  }

  TestFolder folder;
  RoomdProcess roomd{RoomdProgram(), folder.Path() / "roomd"};
  GameProcess alice{"alice", folder.Path() / "alice"};
  GameProcess bob{"bob", folder.Path() / "bob"};

 private:
  std::size_t logLinesOnFailure_;
};

}  // namespace bq::test

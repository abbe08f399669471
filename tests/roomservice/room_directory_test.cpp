// The in-memory room directory: names unique per scope, random joins only into joinable
// rooms, lobby versions that change with the list.

#include <gtest/gtest.h>

#include <set>

#include "roomservice/server/RoomDirectory.h"

namespace roomservice::server {
namespace {

// Checks a room directory, made afresh for each test, by adding, updating and removing entries and
// then looking at what finding, random picking, listing and the version report. The entries come
// from one helper whose defaults give an open, visible room with one of two places taken. Each
// test overrides just the argument that makes a room full, closed, hidden or part of another
// scope.
RoomEntry Room(const std::string& name, int players = 1, int maxPlayers = 2, bool open = true, bool visible = true,
               const std::string& scope = "app\n1\neu") {
  return RoomEntry{scope, name, 0, players, maxPlayers, open, visible};
}

class RoomDirectoryTest : public ::testing::Test {
 protected:
  std::unique_ptr<RoomDirectory> directory = CreateInMemoryRoomDirectory();
};

TEST_F(RoomDirectoryTest, NamesAreUniquePerScopeOnly) {
  EXPECT_TRUE(directory->Add(Room("A")));
  EXPECT_FALSE(directory->Add(Room("A")));
  EXPECT_TRUE(directory->Add(Room("A", 1, 2, true, true, "app\n1\nus")));
  // One "A" in each of the two scopes; the refused duplicate added nothing to the count.
  EXPECT_EQ(directory->RoomCount(), 2u);
  directory->Remove("app\n1\neu", "A");
  EXPECT_FALSE(directory->Find("app\n1\neu", "A"));
  EXPECT_TRUE(directory->Add(Room("A")));
}

TEST_F(RoomDirectoryTest, RandomPickChoosesOnlyJoinableRooms) {
  directory->Add(Room("FULL", 2, 2));
  directory->Add(Room("CLOSED", 1, 2, false));
  directory->Add(Room("HIDDEN", 1, 2, true, false));
  // Each of the three fails a different condition, so the pick comes back empty rather than
  // falling back to an unsuitable room.
  EXPECT_FALSE(directory->PickRandomJoinable("app\n1\neu"));
  directory->Add(Room("OPEN1"));
  directory->Add(Room("OPEN2"));
  std::set<std::string> picked;
  // With even picks, 200 rounds make missing either room practically impossible, so the exact set
  // comparison below is stable.
  for (int round = 0; round < 200; ++round) picked.insert(directory->PickRandomJoinable("app\n1\neu")->name);
  EXPECT_EQ(picked, (std::set<std::string>{"OPEN1", "OPEN2"}));
}

TEST_F(RoomDirectoryTest, UpdatesMoveRoomsInAndOutOfTheJoinableSet) {
  directory->Add(Room("R"));
  directory->Update(Room("R", 2, 2));  // now full
  EXPECT_FALSE(directory->PickRandomJoinable("app\n1\neu"));
  directory->Update(Room("R", 1, 2));
  EXPECT_EQ(directory->PickRandomJoinable("app\n1\neu")->name, "R");
  directory->Update(Room("R", 1, 2, false));  // closed
  EXPECT_FALSE(directory->PickRandomJoinable("app\n1\neu"));
  // Removing a room from the middle of the joinable set keeps the others reachable.
  for (const char* name : {"X", "Y", "Z"}) directory->Add(Room(name));
  directory->Remove("app\n1\neu", "Y");
  std::set<std::string> picked;
  for (int round = 0; round < 200; ++round) picked.insert(directory->PickRandomJoinable("app\n1\neu")->name);
  // R is still in the directory but closed since the last update, so it must not show up here.
  EXPECT_EQ(picked, (std::set<std::string>{"X", "Z"}));
}

TEST_F(RoomDirectoryTest, VersionChangesWithTheListAndListShowsVisibleRooms) {
  const std::string scope = "app\n1\neu";
  EXPECT_EQ(directory->Version(scope), 0u);
  directory->Add(Room("A"));
  const std::uint64_t afterAdd = directory->Version(scope);
  EXPECT_NE(afterAdd, 0u);
  directory->Update(Room("A"));  // no change
  EXPECT_EQ(directory->Version(scope), afterAdd);
  directory->Update(Room("A", 2));
  EXPECT_NE(directory->Version(scope), afterAdd);
  directory->Add(Room("B", 1, 2, true, false));
  std::vector<RoomEntry> listed = directory->ListVisible(scope, 10);
  // A is full by now (2 of 2) yet still listed, while B is left out for being hidden.
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].name, "A");
  directory->Remove(scope, "A");
  directory->Remove(scope, "B");
  // Zero is the version of a scope without rooms, so it returns once the last one is gone.
  EXPECT_EQ(directory->Version(scope), 0u);
}

}  // namespace
}  // namespace roomservice::server

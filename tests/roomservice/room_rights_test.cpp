// What a player may do in a room, in-process: two players in one room and a third in
// another. A player moves, destroys and loads only as its rights allow, the master client
// sets the room's flags, and nothing reaches the players of another room.

#include <gtest/gtest.h>

#include <ostream>

#include "roomservice/protocol/Limits.h"
#include "roomservice/protocol/ReturnCode.h"
#include "support/RoleHarness.h"

namespace roomservice::testing {
namespace {

using namespace protocol;
using server::Session;

// The object the owner (actor 1) holds.
constexpr std::int32_t OWNER_VIEW = 1 * VIEW_ID_BLOCK + 1;

class RoomRightsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner = &harness.EnterGame(JoinMode::Create, "RIGHTS", harness.Ticket());
    guest = &harness.EnterGame(JoinMode::Join, "RIGHTS", harness.Ticket());
    outsider = &harness.EnterGame(JoinMode::Create, "ELSEWHERE", harness.Ticket());
    for (Session* session : {owner, guest, outsider}) ASSERT_TRUE(harness.Last<GameJoined>(*session));
    // The owner (actor 1) creates an object.
    harness.Deliver(*owner, Instantiate{"Bottle", PoseRecord{OWNER_VIEW, 0, 4, 0, 0}});
    ASSERT_TRUE(harness.Last<Instantiated>(*guest));
    harness.ClearSent();
  }
  RoleHarness harness;
  Session* owner = nullptr;
  Session* guest = nullptr;
  Session* outsider = nullptr;
};

struct ForbiddenCase {
  const char* name;
  Message message;
  bool reliable;
  ReturnCode code;
};
void PrintTo(const ForbiddenCase& testCase, std::ostream* out) { *out << testCase.name; }

class GuestRightsTest : public RoomRightsTest, public ::testing::WithParamInterface<ForbiddenCase> {};

TEST_P(GuestRightsTest, CannotActForOthersAndNothingReachesThem) {
  const ForbiddenCase& testCase = GetParam();
  harness.Deliver(*guest, testCase.message, testCase.reliable);
  ASSERT_EQ(harness.SentTo(*guest), 1u);
  const std::optional<ErrorReply> error = harness.Last<ErrorReply>(*guest);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, static_cast<std::int16_t>(testCase.code)) << error->message;
  EXPECT_EQ(harness.SentTo(*owner), 0u);
  EXPECT_EQ(harness.SentTo(*outsider), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Actions, GuestRightsTest,
    ::testing::Values(ForbiddenCase{"MoveTheOwnersObject", PoseBatch{1, {PoseRecord{OWNER_VIEW, 9, 9, 0, 0}}}, false,
                                    ReturnCode::NotAllowed},
                      ForbiddenCase{"DestroyTheOwnersObject", Destroy{OWNER_VIEW}, true, ReturnCode::NotAllowed},
                      ForbiddenCase{"LoadASceneForTheRoom", LoadScene{2}, true, ReturnCode::NotAllowed},
                      // Opening or hiding the room is the master client's (the owner's) call.
                      ForbiddenCase{"CloseTheRoom", SetRoomFlags{4, SetRoomFlags::CHANGE_OPEN, false, true}, true,
                                    ReturnCode::NotAllowed},
                      // A view id from the owner's block is not the guest's to create.
                      ForbiddenCase{"CreateInTheOwnersBlock", Instantiate{"Can", PoseRecord{OWNER_VIEW + 1}}, true,
                                    ReturnCode::InvalidArgument}),
    [](const ::testing::TestParamInfo<ForbiddenCase>& info) { return info.param.name; });

TEST_F(RoomRightsTest, MasterClientChangesTheRoomFlags) {
  harness.Deliver(*owner, SetRoomFlags{4, SetRoomFlags::CHANGE_OPEN, false, true});
  const std::optional<RoomFlagsChanged> flags = harness.Last<RoomFlagsChanged>(*guest);
  ASSERT_TRUE(flags);
  EXPECT_FALSE(flags->isOpen);
  EXPECT_TRUE(flags->isVisible);
  EXPECT_FALSE(harness.context.directory->Find(owner->scope, "RIGHTS")->isOpen);
  EXPECT_EQ(harness.SentTo(*outsider), 0u);
}

TEST_F(RoomRightsTest, PlayersOfAnotherRoomAreNotReached) {
  harness.Deliver(*outsider, RaiseEvent{2, Receivers::All, Value(1)});
  EXPECT_TRUE(harness.Last<EventRelay>(*outsider));  // the outsider's own room hears it
  harness.Deliver(*outsider, Destroy{OWNER_VIEW});   // no such object in its room
  harness.Deliver(*outsider, SetProperties{2, {{"playerReady", true}}});
  EXPECT_TRUE(harness.Last<PropertiesChanged>(*outsider));
  EXPECT_EQ(harness.SentTo(*owner), 0u);
  EXPECT_EQ(harness.SentTo(*guest), 0u);
  // The owner's object is still there for a late joiner.
  Session& late = harness.EnterGame(JoinMode::Join, "RIGHTS", harness.Ticket());
  const std::optional<GameJoined> joined = harness.Last<GameJoined>(late);
  ASSERT_TRUE(joined);
  ASSERT_EQ(joined->objects.size(), 1u);
  EXPECT_EQ(joined->objects[0].pose.viewId, OWNER_VIEW);
}

TEST_F(RoomRightsTest, PropertyChangesApplyOnlyToTheSender) {
  harness.Deliver(*guest, SetProperties{3, {{"playerReady", true}}});
  const std::optional<PropertiesChanged> seen = harness.Last<PropertiesChanged>(*owner);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->actorNumber, 2);
  EXPECT_EQ(seen->changes.at("playerReady"), Value(true));
  // The setter hears it from the server too, as everyone does.
  EXPECT_TRUE(harness.Last<PropertiesChanged>(*guest));
}

}  // namespace
}  // namespace roomservice::testing

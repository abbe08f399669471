// The online screens worked by the keyboard alone and by a game pad alone, against a real
// binquake-roomd: the connected lobby (fields, the begin switch, create and join, the region, the
// way home), and a match's hand-over, play and game over (rematch, back to the lobby), this
// process being the room's master client and a bare room client the other device. On each the
// direction buttons bring the focus ring to every control a pointer could press, and confirm does
// what the control says.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "KeysAndPadPlayer.h"
#include "e2e/support/OnlineWorld.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "online/LobbyUIManager.h"

namespace bq::test {
namespace {

// Each test gets a room service process of its own. The Device parameter is already readable while
// the members are initialised, so the folder's name can use it. The folder is declared before the
// process because the process is constructed from it.
class OnlineLobbyByKeysAndPad : public ::testing::TestWithParam<Device> {
 protected:
  void SetUp() override { ASSERT_TRUE(roomd.Start()) << roomd.ReadLog(); }
  void TearDown() override {
    // The process is stopped before its folder goes, so that it is not still writing there. The
    // error code overload keeps a failed removal from throwing out of the teardown.
    roomd.Kill();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  LogCapture log;
  // The process id keeps test runs going on side by side apart, and the device's number does the
  // same for the keyboard and pad cases.
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("binquake-lobby-keys-" + std::to_string(::getpid()) + "-" + std::to_string(static_cast<int>(GetParam())));
  RoomdProcess roomd{BuiltRoomd(), folder};
};

TEST_P(OnlineLobbyByKeysAndPad, EveryControlOfTheConnectedLobbyIsReachedAndPressed) {
  OnlineWorld game(roomd.Address(), 17);
  World& world = game.world();
  world.LoadSceneNow(1);
  // Gives an empty string until the screen and its label exist, so it can be polled from the first
  // frame after the scene is loaded.
  auto status = [&] {
    LobbyUIManager* screen = world.TryGet<LobbyUIManager>();
    return screen && screen->tmpConnectionStatus ? screen->tmpConnectionStatus->text() : std::string();
  };
  ASSERT_TRUE(game.RunUntil([&] { return status() == "Ready! Create a room or join one"; }));
  // The player advances the game through this function, so the connection to the service goes on
  // being worked while buttons are pressed.
  Player player(world, GetParam(), [&] { game.Frame(); });
  player.Start();
  // A fatal assertion inside a helper leaves only that helper; without this check the test would
  // go on with a player that failed to start.
  if (HasFatalFailure()) return;

  player.ExpectEveryControlReached("connected lobby", {"nickname", "roomName", "btnCreateRoom", "btnJoinRoom", "begin",
                                                       "region", "serverAddress", "BtnLobbyHome"});
  // The switch must start on, or the false expected after the press would prove nothing.
  ASSERT_TRUE(game.session().firstTurnByMasterPlayer);
  player.Press("begin");
  EXPECT_FALSE(game.session().firstTurnByMasterPlayer) << "confirm flips the switch";
  // The press only sends the request; the room exists once the service has answered, hence the
  // wait.
  player.Press("btnCreateRoom");
  EXPECT_TRUE(game.RunUntil([&] { return game.client().InRoom(); })) << "confirm creates a room";
}

// The generator gives the two cases readable names in place of their indexes.
INSTANTIATE_TEST_SUITE_P(KeyboardAndPad, OnlineLobbyByKeysAndPad, ::testing::Values(Device::Keyboard, Device::Pad),
                         [](const auto& info) { return info.param == Device::Keyboard ? "Keyboard" : "Pad"; });

// A pad has no letters: the lobby's fields are typed on the on-screen keyboard, and what is typed
// there is what the lobby sends.
class OnlineLobbyByPadAlone : public OnlineLobbyByKeysAndPad {};

TEST_P(OnlineLobbyByPadAlone, TheNicknameIsChangedAndAFriendsRoomJoinedOnTheOnScreenKeyboard) {
  OnlineWorld game(roomd.Address(), 19);
  World& world = game.world();
  world.LoadSceneNow(1);
  RoomPeer friendDevice("Friend");
  // Both devices use the same settings, so they meet on the same service.
  ASSERT_TRUE(friendDevice.client.ConnectUsingSettings(game.session().Settings()));
  auto status = [&] {
    LobbyUIManager* screen = world.TryGet<LobbyUIManager>();
    return screen && screen->tmpConnectionStatus ? screen->tmpConnectionStatus->text() : std::string();
  };
  ASSERT_TRUE(game.RunUntil(
      [&] { return status() == "Ready! Create a room or join one" && friendDevice.client.IsConnectedAndReady(); },
      {&friendDevice}));
  roomservice::RoomOptions options;
  options.maxPlayers = 2;
  ASSERT_TRUE(friendDevice.client.CreateRoom("PADK3Y", options));
  // The room has to exist before its name is typed, since the test is about joining it.
  ASSERT_TRUE(game.RunUntil([&] { return friendDevice.joined; }, {&friendDevice}));

  // The friend is part of each frame, so that its connection is served during the typing as well.
  Player player(world, Device::Pad, [&] { game.Frame({&friendDevice}); });
  player.Start();
  if (HasFatalFailure()) return;
  LobbyUIManager& screen = world.Get<LobbyUIManager>();
  UiSystem& ui = world.Get<UiSystem>();

  player.FocusOn("nickname");
  player.Tap(ControlButton::Confirm);
  ASSERT_TRUE(ui.Keyboard().IsOpen()) << "the pad's A on a field opens the on-screen keyboard";
  player.TypeOnScreen("Pads");
  if (HasFatalFailure()) return;
  EXPECT_EQ(screen.nickname->text(), "Pads") << "the first key replaced the old name";
  player.Tap(ControlButton::Back);
  EXPECT_EQ(screen.nickname->text(), "Pad") << "B deleted a character";
  player.Tap(ControlButton::Start);
  EXPECT_FALSE(ui.Keyboard().IsOpen());
  EXPECT_FALSE(screen.nickname->IsFocused()) << "Start ended the edit";
  EXPECT_EQ(world.ActiveSceneIndex(), 1) << "Start closed the keyboard only, and stayed in the lobby";

  player.FocusOn("roomName");
  player.Tap(ControlButton::Confirm);
  // Typed in small letters on purpose: the field keeps "padk3y", yet the room entered is "PADK3Y".
  player.TypeOnScreen("padk3y");
  if (HasFatalFailure()) return;
  player.Tap(ControlButton::Start);
  ASSERT_EQ(screen.roomName->text(), "padk3y");
  player.Press("btnCreateRoom");
  ASSERT_TRUE(game.RunUntil([&] { return game.client().InRoom(); }, {&friendDevice})) << "the typed room was joined";
  EXPECT_EQ(game.client().CurrentRoom()->name, "PADK3Y");
  // The friend's device hears of the newcomer separately, so its own count is waited for. A count
  // of 2 also shows that the button joined the friend's room and did not open another.
  ASSERT_TRUE(game.RunUntil([&] { return friendDevice.client.CurrentRoom()->PlayerCount() == 2; }, {&friendDevice}));
  std::vector<std::string> names;
  for (const auto& [actor, seated] : friendDevice.client.CurrentRoom()->players) names.push_back(seated.nickname);
  // The expected name is "Pad", not "Pads", so the deletion made with Back reached the service
  // too. The order of the players does not matter.
  EXPECT_THAT(names, ::testing::UnorderedElementsAre("Friend", "Pad")) << "the friend sees the name typed by pad";
}

// Only the pad is listed. The lobby test of the base fixture belongs to the base's own suite and
// is not run again here.
INSTANTIATE_TEST_SUITE_P(Pad, OnlineLobbyByPadAlone, ::testing::Values(Device::Pad), [](const auto&) { return "Pad"; });

// The match fixture is already a test class, so only the parameter interface is added;
// TestWithParam would bring in a second test base.
class OnlineMatchByKeysAndPad : public OnlineMatchFixture, public ::testing::WithParamInterface<Device> {};

TEST_P(OnlineMatchByKeysAndPad, TheHandOverPlayAndGameOverAreWorkedWithoutAPointer) {
  World& world = game->world();
  // Bob is served in each frame the player advances, as the match needs both devices.
  Player player(world, GetParam(), [&] { game->Frame({&bob}); });
  player.Start();
  if (HasFatalFailure()) return;

  ASSERT_TRUE(Screens().btnTapIfReady->gameObject().activeInHierarchy());
  player.ExpectEveryControlReached("online hand-over", {"btnTapIfReady", "BtnLeaveMatch"});
  player.Press("btnTapIfReady");
  // Both conditions are needed: the game can be playing before the piece accepts control, and a
  // push given then would move nothing.
  ASSERT_TRUE(
      player.FramesUntil([&] { return Match().gameState == GameState::Playing && Match().IsTochControlActive(); }, 5))
      << "confirm took the turn and the piece came into this player's hands";

  // The piece pushed far to the right and let go beside the bin: this device loses the game.
  player.Hold(ControlButton::Right, 0.8);
  // Confirm now acts on the piece in hand and lets it go, where before it pressed the focused
  // button.
  player.Tap(ControlButton::Confirm);
  ASSERT_TRUE(player.FramesUntil([&] { return Screens().gameoverScreen->activeSelf(); }, 8));
  player.Forget();
  player.ExpectEveryControlReached("online game over", {"btnRevenge", "BtnGotoLobby"});
  player.Press("btnRevenge");
  EXPECT_TRUE(player.FramesUntil(
      [&] {
        // Looked up with find, because indexing would insert a missing key; a property that is not
        // there counts as not ready. The lost game set it to false, so true can only come from the
        // rematch button.
        auto& properties = game->client().LocalPlayer().customProperties;
        auto ready = properties.find(OnlineGameManager::PLAYER_READY_CUSTOM_PROPERTY_KEY);
        return ready != properties.end() && ready->second == roomservice::Value(true);
      },
      2))
      << "confirm asked for the rematch";
  player.Press("BtnGotoLobby");
  EXPECT_TRUE(player.FramesUntil([&] { return world.ActiveSceneIndex() == 1; }, 5)) << "confirm went to the lobby";
}

INSTANTIATE_TEST_SUITE_P(KeyboardAndPad, OnlineMatchByKeysAndPad, ::testing::Values(Device::Keyboard, Device::Pad),
                         [](const auto& info) { return info.param == Device::Keyboard ? "Keyboard" : "Pad"; });

}  // namespace
}  // namespace bq::test

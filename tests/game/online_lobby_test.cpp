// The lobby scene in this process against a real binquake-roomd: the generated and the stored
// nickname, the stored `begin` choice, creating a room, joining one by a name typed in lower
// case, a failed join, aborting a search, switching the region without leaving the lobby, the
// home button; and the lobby screen's rules for the keys it is given.
#include <gtest/gtest.h>

#include "e2e/support/OnlineWorld.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "online/LobbyManager.h"
#include "online/LobbyUIManager.h"

namespace bq::test {
namespace {

class OnlineLobbyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseManager::withAds = false;
    OnlineGameManager::playerReadyHashtable.clear();
    ASSERT_TRUE(roomd.Start()) << roomd.ReadLog();
    game = std::make_unique<OnlineWorld>(roomd.Address(), 17);
  }
  void TearDown() override {
    game.reset();
    roomd.Kill();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  // Loads the lobby and waits until it has joined the service's lobby.
  void EnterLobby() {
    game->world().LoadSceneNow(1);
    ASSERT_TRUE(game->RunUntil([&] { return Status() == "Ready! Create a room or join one"; }, {&bob}));
  }

  LobbyManager& Lobby() { return *LobbyManager::Instance; }
  LobbyUIManager& Screen() { return *LobbyUIManager::Instance; }
  std::string Status() {
    LobbyUIManager* screen = LobbyUIManager::Instance.Get();
    return screen && screen->tmpConnectionStatus ? screen->tmpConnectionStatus->text() : std::string();
  }
  std::string JoinButtonLabel() { return Screen().buttonJoinRoomText->text(); }
  UiSystem& Ui() { return game->world().Get<UiSystem>(); }
  Settings& Store() { return game->world().Get<Settings>(); }
  bool Press(const std::string& operation) {
    for (Button* button : Ui().FindButtonsBoundTo(operation)) {
      if (Ui().Press(*button)) return true;
    }
    return false;
  }

  LogCapture log;
  std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                 ("binquake-lobby-" + std::to_string(::getpid()) + "-" +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
  RoomdProcess roomd{BuiltRoomd(), folder};
  std::unique_ptr<OnlineWorld> game;
  RoomPeer bob{"Bob"};
};

TEST_F(OnlineLobbyTest, AGeneratedNicknameIsShownButNotStored) {
  EnterLobby();
  std::string first = Lobby().PlayerNickname();
  ASSERT_EQ(first.rfind("Player_", 0), 0u) << first;
  int number = std::stoi(first.substr(7));
  EXPECT_GE(number, 0);
  EXPECT_LT(number, 99999);
  EXPECT_EQ(std::to_string(number), first.substr(7)) << "decimal without leading zeros";
  EXPECT_EQ(Screen().nickname->text(), first);
  EXPECT_EQ(game->client().Nickname(), first);
  EXPECT_TRUE(OnlineGameManager::firstTurnByMasterPlayer);
  EXPECT_TRUE(Screen().begin->isOn());
  EXPECT_FALSE(Store().HasKey(LobbyManager::PLAYER_NICKNAME_KEY));
  EXPECT_FALSE(Store().HasKey(LobbyManager::BEGIN_TOGGLE_KEY));
  // The service's regions, the connected one selected, shown without its last two characters.
  EXPECT_EQ(Screen().region->options(), (std::vector<std::string>{"eu", "us"}));
  EXPECT_EQ(Screen().region->value(), 0);
  EXPECT_EQ(Screen().serverName->text(), "Server: eu");
  EXPECT_EQ(Lobby().RegionConnectedTo(), "eu/0");
  EXPECT_TRUE(log.Has("Connected to server"));

  // The next visit draws another name.
  EnterLobby();
  EXPECT_NE(Lobby().PlayerNickname(), first);
  EXPECT_FALSE(Store().HasKey(LobbyManager::PLAYER_NICKNAME_KEY));
}

TEST_F(OnlineLobbyTest, TheChosenNicknameAndBeginAreStoredAndARoomIsCreated) {
  EnterLobby();
  ASSERT_TRUE(Ui().Press(*Screen().begin));
  EXPECT_FALSE(OnlineGameManager::firstTurnByMasterPlayer);
  EXPECT_EQ(Store().GetInt(LobbyManager::BEGIN_TOGGLE_KEY), 0);
  ASSERT_TRUE(Ui().TypeText(*Screen().nickname, "Ann"));
  EXPECT_FALSE(Store().HasKey(LobbyManager::PLAYER_NICKNAME_KEY)) << "stored when a room action starts";
  EXPECT_EQ(Screen().buttonJoinCreateText->text(), "Create room");

  ASSERT_TRUE(Press("JoinOrCreateRoom"));
  EXPECT_EQ(Store().GetString(LobbyManager::PLAYER_NICKNAME_KEY), "Ann");
  ASSERT_TRUE(Lobby().RoomName());
  const std::string name = *Lobby().RoomName();
  ASSERT_EQ(name.size(), 6u);
  for (char letter : name) EXPECT_TRUE(letter >= 'A' && letter <= 'Z') << name;
  EXPECT_EQ(Screen().roomName->text(), name);
  EXPECT_FALSE(Screen().btnCreateRoom->interactable());
  EXPECT_FALSE(Screen().begin->interactable());
  EXPECT_FALSE(Screen().roomName->interactable());
  EXPECT_EQ(JoinButtonLabel(), "Leave room");
  ASSERT_TRUE(game->RunUntil([&] { return Status() == "Room " + name + ": waiting for an opponent"; }, {&bob}));
  EXPECT_EQ(game->client().CurrentRoom()->name, name);
  EXPECT_EQ(game->client().CurrentRoom()->maxPlayers, 2);
  EXPECT_TRUE(game->client().CurrentRoom()->publishUserId);
  EXPECT_TRUE(log.Has("Player Ann joined room " + name + " "));

  // The join button leaves the room; back on the master server the controls work again.
  ASSERT_TRUE(Press("JoinRandomRoom"));
  EXPECT_EQ(Screen().roomName->text(), "");
  ASSERT_TRUE(game->RunUntil([&] { return Status() == "Ready! Create a room or join one"; }, {&bob}));
  EXPECT_FALSE(game->client().InRoom());
  EXPECT_TRUE(Screen().btnCreateRoom->interactable());

  // The next visit shows the stored choices.
  EnterLobby();
  EXPECT_EQ(Lobby().PlayerNickname(), "Ann");
  EXPECT_EQ(Screen().nickname->text(), "Ann");
  EXPECT_FALSE(Screen().begin->isOn());
  EXPECT_FALSE(OnlineGameManager::firstTurnByMasterPlayer);
}

TEST_F(OnlineLobbyTest, ANameTypedInLowerCaseJoinsThatRoomAndAMissingOneFails) {
  ASSERT_TRUE(bob.client.ConnectUsingSettings(game->session().Settings()));
  EnterLobby();
  ASSERT_TRUE(game->RunUntil([&] { return bob.client.IsConnectedAndReady(); }, {&bob}));
  ASSERT_TRUE(bob.client.CreateRoom("QWERTY"));
  ASSERT_TRUE(game->RunUntil([&] { return bob.client.InRoom(); }, {&bob}));

  ASSERT_TRUE(Ui().TypeText(*Screen().roomName, "nosuch"));
  EXPECT_EQ(Screen().buttonJoinCreateText->text(), "Join room");
  ASSERT_TRUE(Press("JoinOrCreateRoom"));
  ASSERT_TRUE(game->RunUntil([&] { return log.Has("Join Room failed because: "); }, {&bob}));
  EXPECT_EQ(Screen().joinFailed->text().rfind("Joining room failed because ", 0), 0u);
  EXPECT_TRUE(Screen().btnCreateRoom->interactable());
  EXPECT_TRUE(Screen().roomName->interactable());
  EXPECT_EQ(JoinButtonLabel(), "Random opponent");
  EXPECT_TRUE(log.Has("Join room NOSUCH"));

  ASSERT_TRUE(game->RunUntil([&] { return Status() == "Ready! Create a room or join one"; }, {&bob}));
  ASSERT_TRUE(Ui().TypeText(*Screen().roomName, "qwerty"));
  ASSERT_TRUE(Press("JoinOrCreateRoom"));
  EXPECT_EQ(Screen().joinFailed->text(), "") << "a new attempt clears the failure line";
  ASSERT_TRUE(game->RunUntil([&] { return game->client().InRoom(); }, {&bob}));
  EXPECT_EQ(game->client().CurrentRoom()->name, "QWERTY");
  EXPECT_TRUE(Lobby().isRoomJoined);
  EXPECT_FALSE(Lobby().RoomName()) << "only a created room's name is kept";
}

TEST_F(OnlineLobbyTest, TheJoinButtonAbortsARunningSearch) {
  EnterLobby();
  ASSERT_TRUE(Press("JoinRandomRoom"));
  EXPECT_TRUE(Lobby().isJoinRoomRoutineRunning);
  EXPECT_EQ(JoinButtonLabel(), "Stop searching");
  EXPECT_FALSE(Screen().btnCreateRoom->interactable());
  // A few attempts find nothing; the search goes on.
  game->RunFor(2.5, {&bob});
  EXPECT_TRUE(Lobby().isJoinRoomRoutineRunning);
  EXPECT_TRUE(log.Has("Joining room failed because of "));
  EXPECT_LT(Lobby().RoomJoiningTimeout, 30);

  ASSERT_TRUE(Press("JoinRandomRoom"));
  EXPECT_FALSE(Lobby().isJoinRoomRoutineRunning);
  EXPECT_FALSE(Lobby().isRoomJoined);
  EXPECT_FALSE(Lobby().hasResponeFromServer);
  EXPECT_EQ(JoinButtonLabel(), "Random opponent");
  EXPECT_TRUE(Screen().btnCreateRoom->interactable());
  EXPECT_TRUE(Screen().roomName->interactable());
  int left = Lobby().RoomJoiningTimeout;
  game->RunFor(2, {&bob});
  EXPECT_LE(Lobby().RoomJoiningTimeout, left) << "the timer stops at its next tick";
  EXPECT_GE(Lobby().RoomJoiningTimeout, left - 1);
  EXPECT_EQ(Status(), "Ready! Create a room or join one");
}

TEST_F(OnlineLobbyTest, SwitchingTheRegionStaysInTheLobby) {
  EnterLobby();
  // The region already connected: only the room-name field is cleared.
  ASSERT_TRUE(Ui().TypeText(*Screen().roomName, "abc"));
  Lobby().OnDropdownValueChangedByUser();
  EXPECT_EQ(Screen().roomName->text(), "");
  EXPECT_FALSE(Lobby().changeRegion);
  EXPECT_EQ(game->client().State(), roomservice::ClientState::JoinedLobby);

  ASSERT_TRUE(Ui().SelectOption(*Screen().region, 1));
  EXPECT_TRUE(log.Has("Region: us"));
  ASSERT_TRUE(game->RunUntil([&] { return Lobby().RegionConnectedTo() == "us/0" && Status().rfind("Ready!", 0) == 0; },
                             {&bob}));
  EXPECT_EQ(game->world().ActiveSceneIndex(), 1) << "the disconnect of a region switch stays in the lobby";
  EXPECT_FALSE(Lobby().changeRegion);
  EXPECT_EQ(Screen().serverName->text(), "Server: us");
  EXPECT_EQ(Screen().region->value(), 1);
  EXPECT_TRUE(Screen().btnCreateRoom->interactable());
  EXPECT_TRUE(log.Has("Cause of Disconecton Lobby: ___-----___--->>> DisconnectByClientLogic"));
}

TEST_F(OnlineLobbyTest, ALobbyEnteredWhileTheClientWaitsInTheServicesLobbyIsUsable) {
  EnterLobby();
  // Home and back while the connection stays: no new arrival on the master server comes.
  game->world().LoadSceneNow(0);
  game->RunFor(0.2, {&bob});
  ASSERT_EQ(game->client().State(), roomservice::ClientState::JoinedLobby);
  game->world().LoadSceneNow(1);
  ASSERT_TRUE(game->RunUntil([&] { return Status() == "Ready! Create a room or join one"; }, {&bob}));
  EXPECT_TRUE(Screen().btnCreateRoom->interactable());
  EXPECT_TRUE(Screen().btnJoinRoom->interactable());
  EXPECT_EQ(Screen().serverName->text(), "Server: eu");
}

TEST_F(OnlineLobbyTest, TheHomeButtonDisconnectsAndGoesHome) {
  EnterLobby();
  ASSERT_TRUE(Press("GoToHome"));
  ASSERT_TRUE(game->RunUntil([&] { return game->world().ActiveSceneIndex() == 0; }, {&bob}));
  EXPECT_FALSE(game->client().IsConnected());
}

TEST_F(OnlineLobbyTest, TheLobbyScreenTurnsKeysIntoTexts) {
  game->world().LoadSceneNow(1);
  LobbyUIManager& screen = Screen();
  struct FailureCase {
    std::string given;
    std::string shown;
  };
  const FailureCase failures[] = {
      {"Joining room failed because no match found", "No open room found. Try again or create one."},
      {"Joining room failed because No Match FOUND", "No open room found. Try again or create one."},
      {"Joining room failed because the room is full", "Joining room failed because the room is full"},
      {"no match found, said nobody", "no match found, said nobody"},
      {"", ""},
  };
  for (const FailureCase& failure : failures) {
    screen.SetJoinFailedText(failure.given);
    EXPECT_EQ(screen.joinFailed->text(), failure.shown) << failure.given;
  }
  screen.SetConnectionStatusText("watingForOpponent");
  EXPECT_EQ(screen.tmpConnectionStatus->text(), "watingForOpponent") << "without a value the key itself";
  screen.SetConnectionStatusText("watingForOpponent", std::string("KLMNOP"));
  EXPECT_EQ(screen.tmpConnectionStatus->text(), "Room KLMNOP: waiting for an opponent");
  screen.SetConnectionStatusText("readyCreateJoinRoom");
  EXPECT_EQ(screen.tmpConnectionStatus->text(), "Ready! Create a room or join one");
  screen.SetConnectionStatusText("connect...");
  EXPECT_EQ(screen.tmpConnectionStatus->text(), "connect...");
  screen.SetBtnJoinRoomText("leaveRoom");
  EXPECT_EQ(screen.buttonJoinRoomText->text(), "Leave room");
  screen.SetBtnJoinRoomText("somethingElse");
  EXPECT_EQ(screen.buttonJoinRoomText->text(), "Leave room") << "an unknown key changes nothing";
  screen.SetBtnJoinRoomText("joinRoutine");
  EXPECT_EQ(screen.buttonJoinRoomText->text(), "Stop searching");
  // A change of language refreshes what is shown, and only that.
  ASSERT_TRUE(game->world().Get<Localization>().SelectLocale("de"));
  EXPECT_EQ(screen.buttonJoinRoomText->text(), "Suche abbrechen");
  EXPECT_EQ(screen.tmpConnectionStatus->text(), "connect...");
}

}  // namespace
}  // namespace bq::test

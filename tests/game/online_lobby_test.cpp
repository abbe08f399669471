// The lobby scene in this process against a real binquake-roomd: the generated and the stored
// nickname, the stored `begin` choice, creating a room, joining one by a name typed in lower
// case, a failed join, a random search that opens a room and waits in it, two searchers who opened
// rooms at once ending in one, a search that runs out of time, a creation refused for a taken
// name, a nickname whose letters take two bytes each, the server field, switching the region
// without leaving the lobby, the home button; and the lobby screen's rules for the keys it is given.
#include <gtest/gtest.h>

#include "e2e/support/OnlineWorld.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "online/LobbyManager.h"
#include "online/LobbyNotices.h"
#include "online/LobbyUIManager.h"
#include "roomservice/protocol/ReturnCode.h"
#include "services/BuildSettings.h"

namespace bq::test {
namespace {

// Every test gets its own room service process, a world that plays the lobby against it, and a
// second client, bob, who takes part only when the test connects him. Tests act through the UI
// system, as a player would, then wait with RunUntil for a status text, a client state or a log
// line, because the service answers from another process. What a test checks before the next wait
// is what the press itself did; what it checks after a wait also depends on the answer.
class OnlineLobbyTest : public ::testing::Test {
 protected:
  // The service has to be up first, because the world is built with its address. If the start
  // fails, GoogleTest skips the test body but still runs TearDown, which copes with a game that
  // was never made.
  void SetUp() override {
    ASSERT_TRUE(roomd.Start()) << roomd.ReadLog();
    game = std::make_unique<OnlineWorld>(roomd.Address(), 17);
  }
  // The world goes before the service it is connected to, and the folder goes last, when the
  // process that was given it is dead. The error_code overload keeps a failed removal from
  // throwing.
  void TearDown() override {
    game.reset();
    roomd.Kill();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  // Loads the lobby and waits until it has joined the service's lobby.
  void EnterLobby() {
    // Scene 1 is the lobby and scene 0 is home. The ready status is what the tests wait for, since
    // a room request sent before the client is in the service's lobby is not taken.
    game->world().LoadSceneNow(1);
    ASSERT_TRUE(game->RunUntil([&] { return Status() == "Ready! Create a room or join one"; }, {&bob}));
  }

  // Looked up on every call instead of kept, because several tests load the scene again and must
  // then read the manager the world holds now.
  LobbyManager& Lobby() { return game->world().Get<LobbyManager>(); }
  LobbyUIManager& Screen() { return game->world().Get<LobbyUIManager>(); }
  // RunUntil polls this while scenes change, so a missing screen or label gives an empty string,
  // which matches no awaited status, instead of failing.
  std::string Status() {
    LobbyUIManager* screen = game->world().TryGet<LobbyUIManager>();
    return screen && screen->tmpConnectionStatus ? screen->tmpConnectionStatus->text() : std::string();
  }
  std::string JoinButtonLabel() { return Screen().buttonJoinRoomText->text(); }
  UiSystem& Ui() { return game->world().Get<UiSystem>(); }
  Settings& Store() { return game->world().Get<Settings>(); }
  // Finds buttons by the operation they are bound to. It tries them in order and stops at the
  // first that takes the press, so one call presses at most one button; false means that none was
  // found or none took it.
  bool Press(const std::string& operation) {
    for (Button* button : Ui().FindButtonsBoundTo(operation)) {
      if (Ui().Press(*button)) return true;
    }
    return false;
  }

  // Declared first, so it is built before the service, the world and bob and is destroyed after
  // them.
  LogCapture log;
  // The process id and the test name keep tests apart when they run side by side. This member must
  // stay above roomd, whose initializer uses it: members are built in the order of their
  // declaration.
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("binquake-lobby-" + std::to_string(::getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
  RoomdProcess roomd{BuiltRoomd(), folder};
  // A pointer, because the world can only be built once the service has an address, and one test
  // drops it and builds another against a restarted service.
  std::unique_ptr<OnlineWorld> game;
  // Passed to the run calls even in tests where he never connects.
  RoomPeer bob{"Bob"};
};

TEST_F(OnlineLobbyTest, AGeneratedNicknameIsShownButNotStored) {
  EnterLobby();
  std::string first = Lobby().PlayerNickname();
  ASSERT_EQ(first.rfind("Player_", 0), 0u) << first;
  // "Player_" has seven characters, so the number starts at index 7.
  int number = std::stoi(first.substr(7));
  EXPECT_GE(number, 0);
  EXPECT_LT(number, 99999);
  // Converting there and back exposes padding: "00042" would be read as 42 and written as "42",
  // which differs from the text shown.
  EXPECT_EQ(std::to_string(number), first.substr(7)) << "decimal without leading zeros";
  EXPECT_EQ(Screen().nickname->text(), first);
  EXPECT_EQ(game->client().Nickname(), first);
  EXPECT_TRUE(game->session().firstTurnByMasterPlayer);
  EXPECT_TRUE(Screen().begin->isOn());
  // Neither default may reach the store. A stored nickname would come back on the next visit,
  // where a new one is expected.
  EXPECT_FALSE(Store().HasKey(LobbyManager::PLAYER_NICKNAME_KEY));
  EXPECT_FALSE(Store().HasKey(LobbyManager::BEGIN_TOGGLE_KEY));
  // The service's regions, the connected one selected, shown without its last two characters.
  EXPECT_EQ(Screen().region->options(), (std::vector<std::string>{"eu", "us"}));
  EXPECT_EQ(Screen().region->value(), 0);
  EXPECT_EQ(Screen().serverName->text(), "Server: eu");
  // The manager keeps the full region name: "eu/0" without its last two characters is the "eu"
  // that the dropdown and the server line show.
  EXPECT_EQ(Lobby().RegionConnectedTo(), "eu/0");
  EXPECT_TRUE(log.Has("Connected to server"));

  // The next visit draws another name.
  EnterLobby();
  EXPECT_NE(Lobby().PlayerNickname(), first);
  EXPECT_FALSE(Store().HasKey(LobbyManager::PLAYER_NICKNAME_KEY));
}

TEST_F(OnlineLobbyTest, TheChosenNicknameAndBeginAreStoredAndARoomIsCreated) {
  EnterLobby();
  // The toggle starts on, so one press turns it off. This choice is stored at once as 0, while the
  // nickname waits for a room action.
  ASSERT_TRUE(Ui().Press(*Screen().begin));
  EXPECT_FALSE(game->session().firstTurnByMasterPlayer);
  EXPECT_EQ(Store().GetInt(LobbyManager::BEGIN_TOGGLE_KEY), 0);
  ASSERT_TRUE(Ui().TypeText(*Screen().nickname, "Ann"));
  EXPECT_FALSE(Store().HasKey(LobbyManager::PLAYER_NICKNAME_KEY)) << "stored when a room action starts";
  // The room name field decides what this button does: empty means create, and any typed name
  // turns it into a join.
  EXPECT_EQ(Screen().buttonJoinCreateText->text(), "Create room");

  ASSERT_TRUE(Press("JoinOrCreateRoom"));
  EXPECT_EQ(Store().GetString(LobbyManager::PLAYER_NICKNAME_KEY), "Ann");
  ASSERT_TRUE(Lobby().RoomName());
  // Copied, because the checks after the wait need the name apart from the manager's own state.
  const std::string name = *Lobby().RoomName();
  ASSERT_EQ(name.size(), 6u);
  for (char letter : name) EXPECT_TRUE(letter >= 'A' && letter <= 'Z') << name;
  EXPECT_EQ(Screen().roomName->text(), name);
  // The controls lock with the press itself, before any answer, so no second request can be
  // started from them meanwhile.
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
  // A stored nickname takes the place of the generated one, and the stored 0 is read back as a
  // toggle that is off, which also sets the session's first turn flag.
  EXPECT_EQ(Lobby().PlayerNickname(), "Ann");
  EXPECT_EQ(Screen().nickname->text(), "Ann");
  EXPECT_FALSE(Screen().begin->isOn());
  EXPECT_FALSE(game->session().firstTurnByMasterPlayer);
}

TEST_F(OnlineLobbyTest, ANameTypedInLowerCaseJoinsThatRoomAndAMissingOneFails) {
  // Bob starts connecting before the lobby is entered, so the waits in EnterLobby already carry
  // him forward; the wait after it makes sure that he has arrived.
  ASSERT_TRUE(bob.client.ConnectUsingSettings(game->session().Settings()));
  EnterLobby();
  ASSERT_TRUE(game->RunUntil([&] { return bob.client.IsConnectedAndReady(); }, {&bob}));
  ASSERT_TRUE(bob.client.CreateRoom("QWERTY"));
  ASSERT_TRUE(game->RunUntil([&] { return bob.client.InRoom(); }, {&bob}));

  // The lobby turns a typed name into upper case before it asks, so "nosuch" appears as NOSUCH
  // both in the log and in the failure line.
  ASSERT_TRUE(Ui().TypeText(*Screen().roomName, "nosuch"));
  EXPECT_EQ(Screen().buttonJoinCreateText->text(), "Join room");
  ASSERT_TRUE(Press("JoinOrCreateRoom"));
  ASSERT_TRUE(game->RunUntil([&] { return log.Has("Join Room failed because: "); }, {&bob}));
  EXPECT_EQ(Screen().joinFailed->text(), "There is no room named NOSUCH.");
  // A failed join has to undo the lock set by the press, or the player could not try another name.
  EXPECT_TRUE(Screen().btnCreateRoom->interactable());
  EXPECT_TRUE(Screen().roomName->interactable());
  EXPECT_EQ(JoinButtonLabel(), "Random opponent");
  EXPECT_TRUE(log.Has("Join room NOSUCH"));

  // The controls are free as soon as the failure arrives, but the next request waits for the ready
  // status, when the client can send one again.
  ASSERT_TRUE(game->RunUntil([&] { return Status() == "Ready! Create a room or join one"; }, {&bob}));
  ASSERT_TRUE(Ui().TypeText(*Screen().roomName, "qwerty"));
  ASSERT_TRUE(Press("JoinOrCreateRoom"));
  EXPECT_EQ(Screen().joinFailed->text(), "") << "a new attempt clears the failure line";
  ASSERT_TRUE(game->RunUntil([&] { return game->client().InRoom(); }, {&bob}));
  EXPECT_EQ(game->client().CurrentRoom()->name, "QWERTY");
  EXPECT_TRUE(Lobby().isRoomJoined);
  EXPECT_FALSE(Lobby().RoomName()) << "only a created room's name is kept";
  // Being in the room is the client's state; the lobby needs a few more frames to write its status
  // line.
  game->RunFor(0.1, {&bob});
  EXPECT_EQ(Status(), "Room QWERTY: waiting for an opponent") << "the joiner's status names the room too";
}

TEST_F(OnlineLobbyTest, ASearchThatFindsNoRoomOpensOneAndTheJoinButtonAbortsIt) {
  EnterLobby();
  // The service has no rooms yet, so this random join must fail and lead the search to create a
  // room.
  ASSERT_TRUE(Press("JoinRandomRoom"));
  EXPECT_TRUE(Lobby().isJoinRoomRoutineRunning);
  EXPECT_EQ(JoinButtonLabel(), "Stop searching");
  EXPECT_FALSE(Screen().btnCreateRoom->interactable());
  // Nothing is open: the search opens a room of its own and waits there for the next searcher.
  ASSERT_TRUE(game->RunUntil([&] { return Lobby().isWaitingInSearchRoom; }, {&bob}));
  EXPECT_TRUE(log.Has("Joining room failed because of "));
  EXPECT_TRUE(log.Has("Create a Room"));
  // The flag alone would not prove that the client is in a room, and the lines below read
  // CurrentRoom.
  ASSERT_TRUE(game->client().InRoom());
  ASSERT_TRUE(Lobby().RoomName());
  EXPECT_EQ(game->client().CurrentRoom()->name, *Lobby().RoomName());
  EXPECT_EQ(game->client().CurrentRoom()->maxPlayers, 2);
  EXPECT_TRUE(game->client().CurrentRoom()->isVisible) << "found by the next random search";
  EXPECT_TRUE(Lobby().isJoinRoomRoutineRunning) << "the search time still runs while it waits";
  EXPECT_EQ(JoinButtonLabel(), "Stop searching");
  EXPECT_FALSE(Screen().btnCreateRoom->interactable());
  EXPECT_LT(Lobby().RoomJoiningTimeout, 30);

  // The second press on the same button stops the search. The flags fall at once, while leaving
  // the room takes an exchange with the service and is waited for below.
  ASSERT_TRUE(Press("JoinRandomRoom"));
  EXPECT_FALSE(Lobby().isJoinRoomRoutineRunning);
  EXPECT_FALSE(Lobby().isRoomJoined);
  EXPECT_FALSE(Lobby().hasResponeFromServer);
  // Taken right after the stop, as the mark for the check at the end.
  int left = Lobby().RoomJoiningTimeout;
  // The waiting room is left; back on the master server the lobby is ready again.
  ASSERT_TRUE(game->RunUntil([&] { return Status() == "Ready! Create a room or join one"; }, {&bob}));
  EXPECT_FALSE(game->client().InRoom());
  EXPECT_EQ(JoinButtonLabel(), "Random opponent");
  EXPECT_TRUE(Screen().btnCreateRoom->interactable());
  EXPECT_TRUE(Screen().btnJoinRoom->interactable());
  EXPECT_TRUE(Screen().roomName->interactable());
  EXPECT_EQ(Screen().joinFailed->text(), "");
  game->RunFor(2, {&bob});
  // One more tick is allowed, because it may already be on its way. With 28 left at the stop, 27
  // still passes, while 26 would show that the countdown had gone on.
  EXPECT_GE(Lobby().RoomJoiningTimeout, left - 1) << "the timer stops at its next tick";
}

// Covers the gap between asking for a room and getting it. Stopping there cannot recall the
// request, so the room still arrives and has to be left on arrival.
TEST_F(OnlineLobbyTest, ASearchStoppedWhileItsRoomIsBeingMadeDoesNotLeaveThePlayerInIt) {
  EnterLobby();
  ASSERT_TRUE(Press("JoinRandomRoom"));
  // Stopped right after the search asked for its own room, before the answer.
  ASSERT_TRUE(game->RunUntil([&] { return log.Has("Create a Room"); }, {&bob}));
  // Confirms that the stop really falls into that gap; with the room already joined, this would
  // repeat the test above.
  ASSERT_FALSE(game->client().InRoom());
  ASSERT_TRUE(Press("JoinRandomRoom"));
  EXPECT_FALSE(Lobby().isJoinRoomRoutineRunning);
  // The late arrival is awaited first, so that the ready status awaited next belongs to the time
  // after the room was left.
  ASSERT_TRUE(game->RunUntil([&] { return log.Has("Player " + game->client().Nickname() + " joined room "); }, {&bob}));
  ASSERT_TRUE(game->RunUntil([&] { return Status() == "Ready! Create a room or join one"; }, {&bob}));
  EXPECT_FALSE(game->client().InRoom()) << "the room that came after the stop is left at once";
  EXPECT_TRUE(Screen().btnCreateRoom->interactable());
  EXPECT_TRUE(Screen().btnJoinRoom->interactable());
  EXPECT_EQ(JoinButtonLabel(), "Random opponent");
}

TEST_F(OnlineLobbyTest, TwoSearchersWhoOpenedRoomsAtOnceEndInOne) {
  // Bob opened his room the moment this player's search opened its own: each waits alone.
  ASSERT_TRUE(bob.client.ConnectUsingSettings(game->session().Settings()));
  EnterLobby();
  ASSERT_TRUE(Press("JoinRandomRoom"));
  // Bob's room is made only after this wait. Had it existed earlier, the first random join could
  // have found it, and there would never have been two rooms.
  ASSERT_TRUE(game->RunUntil([&] { return Lobby().isWaitingInSearchRoom; }, {&bob}));
  // Copied while the room is current, because the searcher is about to leave it.
  const std::string own = game->client().CurrentRoom()->name;
  ASSERT_TRUE(bob.client.CreateRoom("BOBBOB", {2, true, true, true}));
  ASSERT_TRUE(game->RunUntil([&] { return bob.client.InRoom(); }, {&bob}));
  // The searcher looks again within a few seconds of its own time and moves to Bob's room; its
  // own goes away. The wall-time bound only stops a hung run: a loaded machine runs the frames
  // slowly.
  const double lookedFrom = game->world().time.unscaledTime;
  ASSERT_TRUE(game->RunUntil([&] { return game->client().InRoom() && game->client().CurrentRoom()->name == "BOBBOB"; },
                             {&bob}, 60));
  // Measured in the game's time, not the wall's. After the longest pause of four seconds this
  // leaves two for leaving one room and joining the other.
  EXPECT_LT(game->world().time.unscaledTime - lookedFrom, 6.0) << "the searcher looks again after two to four seconds";
  EXPECT_EQ(game->client().CurrentRoom()->PlayerCount(), 2);
  EXPECT_FALSE(Lobby().isWaitingInSearchRoom);
  EXPECT_NE(own, "BOBBOB");
  // Bob's client hears of the newcomer through its own connection, so it gets some frames before
  // its player count is checked.
  game->RunFor(0.3, {&bob});
  EXPECT_EQ(bob.client.CurrentRoom()->PlayerCount(), 2);
}

TEST_F(OnlineLobbyTest, ASearchThatRunsOutOfTimeLeavesAUsableLobby) {
  ReleaseManager& release = ReleaseManager::Of(game->world());
  const int saved = release.joiningRoomTimeout;
  // Long enough for the search to open its own room, which the first wait needs, and short enough
  // to run out within the eight given to the second. It is set before the search starts.
  release.joiningRoomTimeout = 4;
  EnterLobby();
  ASSERT_TRUE(Press("JoinRandomRoom"));
  ASSERT_TRUE(game->RunUntil([&] { return Lobby().isWaitingInSearchRoom; }, {&bob}));
  // The flag falls when the time is up, but the room has still to be left; the ready status below
  // marks the end of that.
  ASSERT_TRUE(game->RunUntil([&] { return !Lobby().isJoinRoomRoutineRunning; }, {&bob}, 8));
  release.joiningRoomTimeout = saved;
  ASSERT_TRUE(game->RunUntil([&] { return Status() == "Ready! Create a room or join one"; }, {&bob}));
  EXPECT_EQ(Lobby().RoomJoiningTimeout, 0);
  EXPECT_FALSE(game->client().InRoom()) << "the room it waited in is left";
  EXPECT_EQ(JoinButtonLabel(), "Random opponent");
  EXPECT_TRUE(Screen().btnCreateRoom->interactable());
  EXPECT_TRUE(Screen().btnJoinRoom->interactable());
  EXPECT_TRUE(Screen().roomName->interactable());
  EXPECT_TRUE(Screen().begin->interactable());
  EXPECT_EQ(Screen().roomName->text(), "");
  EXPECT_EQ(Screen().buttonJoinCreateText->text(), "Create room");
  EXPECT_EQ(Screen().joinFailed->text(), "No opponent turned up in time. Try again or create a room.");
  // The countdown logs the time left after the word "Time". Exactly one "Time0" and no "Time-1"
  // mean that it reached zero once and then stopped.
  EXPECT_EQ(log.Count("Time0"), 1);
  EXPECT_FALSE(log.Has("Time-1")) << "the count stops at zero";
  // The lobby works: a new search starts.
  ASSERT_TRUE(Press("JoinRandomRoom"));
  EXPECT_TRUE(Lobby().isJoinRoomRoutineRunning);
  // A new attempt clears the old failure line, so the message cannot be taken for the outcome of
  // the search now running.
  EXPECT_EQ(Screen().joinFailed->text(), "");
}

TEST_F(OnlineLobbyTest, ACreationRefusedForATakenNameUnlocksTheLobbyAndSaysWhy) {
  ASSERT_TRUE(bob.client.ConnectUsingSettings(game->session().Settings()));
  EnterLobby();
  // The name this lobby draws next, taken by Bob first.
  Random before = game->world().random;
  // Draws a name as the lobby will. With the generator put back afterwards, the lobby's next draw
  // gives the same six letters.
  const std::string next = LobbyManager::GenerateRandomAlphaNumericStr(game->world(), 6);
  game->world().random = before;
  ASSERT_TRUE(bob.client.CreateRoom(next));
  ASSERT_TRUE(game->RunUntil([&] { return bob.client.InRoom(); }, {&bob}));

  ASSERT_TRUE(Press("JoinOrCreateRoom"));
  // The forecast holds only if nothing else drew from the world's generator in the frames between.
  // This check would show it, instead of leaving the wait below to time out.
  ASSERT_EQ(*Lobby().RoomName(), next);
  ASSERT_TRUE(game->RunUntil([&] { return !Screen().joinFailed->text().empty(); }, {&bob}));
  EXPECT_EQ(Screen().joinFailed->text(), "A room named " + next + " exists already. Try again.");
  EXPECT_TRUE(Screen().btnCreateRoom->interactable());
  EXPECT_TRUE(Screen().btnJoinRoom->interactable());
  EXPECT_TRUE(Screen().roomName->interactable());
  EXPECT_TRUE(Screen().begin->interactable());
  // If the refused name stayed in the field, the same button would join Bob's room instead of
  // creating one.
  EXPECT_EQ(Screen().roomName->text(), "") << "the next press draws another name";
  EXPECT_EQ(JoinButtonLabel(), "Random opponent");
  ASSERT_TRUE(game->RunUntil([&] { return Status() == "Ready! Create a room or join one"; }, {&bob}));
  EXPECT_EQ(Screen().joinFailed->text(), "A room named " + next + " exists already. Try again.") << "still readable";

  // The next press makes a room.
  ASSERT_TRUE(Press("JoinOrCreateRoom"));
  ASSERT_TRUE(game->RunUntil([&] { return game->client().InRoom(); }, {&bob}));
  // The generator has moved on past the refused name, so the retry does not meet the same clash.
  EXPECT_NE(game->client().CurrentRoom()->name, next);
  EXPECT_EQ(Screen().joinFailed->text(), "");
}

TEST_F(OnlineLobbyTest, ARoomRequestTheClientCannotSendNowLeavesTheControlsUsable) {
  EnterLobby();
  // Joining the lobby again: until the answer comes the client takes no room request.
  ASSERT_TRUE(game->client().JoinLobby());
  ASSERT_EQ(game->client().State(), roomservice::ClientState::JoiningLobby);
  ASSERT_TRUE(Press("JoinOrCreateRoom"));
  EXPECT_TRUE(log.Has("The room request could not be sent now"));
  // The lock is normally lifted by the service's answer. A request that never went out gets none,
  // so the lobby has to lift it itself.
  EXPECT_TRUE(Screen().btnCreateRoom->interactable()) << "no answer will come: nothing waits for one";
  EXPECT_TRUE(Screen().roomName->interactable());
  EXPECT_EQ(Screen().roomName->text(), "");
  EXPECT_EQ(JoinButtonLabel(), "Random opponent");
  // Waits on the client's state, since that state and not the status line decides whether a
  // request can be sent.
  ASSERT_TRUE(game->RunUntil([&] { return game->client().State() == roomservice::ClientState::JoinedLobby; }, {&bob}));
  ASSERT_TRUE(Press("JoinOrCreateRoom"));
  ASSERT_TRUE(game->RunUntil([&] { return game->client().InRoom(); }, {&bob}));
}

TEST_F(OnlineLobbyTest, ANicknameOfNineteenAccentedLettersKeepsToTheServicesBytes) {
  EnterLobby();
  std::string typed;
  // In UTF-8 this letter takes two bytes, so nineteen of them make 38 bytes, six more than the
  // service takes.
  for (int letter = 0; letter < 19; ++letter) typed += "\u00e9";
  ASSERT_TRUE(Ui().TypeText(*Screen().nickname, typed));
  // Two bytes each: sixteen fit into the service's 32.
  std::string kept;
  for (int letter = 0; letter < 16; ++letter) kept += "\u00e9";
  // The cut is made when the text is entered and falls between letters, never inside one. The
  // screen, the client and the store therefore hold the same name.
  EXPECT_EQ(Screen().nickname->text(), kept);
  ASSERT_TRUE(Press("JoinOrCreateRoom"));
  ASSERT_TRUE(game->RunUntil([&] { return game->client().InRoom(); }, {&bob}));
  EXPECT_EQ(game->client().LocalPlayer().nickname, kept);
  EXPECT_EQ(Store().GetString(LobbyManager::PLAYER_NICKNAME_KEY), kept);
  EXPECT_EQ(Screen().joinFailed->text(), "");
  // The room is a live one: another player finds it by name.
  ASSERT_TRUE(bob.client.ConnectUsingSettings(game->session().Settings()));
  ASSERT_TRUE(game->RunUntil([&] { return bob.client.IsConnectedAndReady(); }, {&bob}));
  ASSERT_TRUE(bob.client.JoinRoom(game->client().CurrentRoom()->name));
  ASSERT_TRUE(game->RunUntil([&] { return bob.joined; }, {&bob}));
  // Bob has this name from the service, which shows that it passed through whole. The lobby's
  // player is the master because he made the room.
  EXPECT_EQ(bob.client.MasterClient()->nickname, kept);
}

TEST_F(OnlineLobbyTest, ANicknameTheServiceRefusesIsNamedAsTheCause) {
  // A service that takes eight bytes at most: the room it was asked for is not made, and the
  // lobby says why and is usable again.
  game.reset();
  // The old world is gone before its service is killed. The address is read again for the new
  // world, since the service has been started anew.
  roomd.Kill();
  ASSERT_TRUE(roomd.Start(1000, {"--max-nickname-bytes", "8"})) << roomd.ReadLog();
  game = std::make_unique<OnlineWorld>(roomd.Address(), 17);
  EnterLobby();
  // Nine bytes: within the usual 32, so the lobby lets it through, but over this service's eight.
  // The refusal therefore comes from the server.
  ASSERT_TRUE(Ui().TypeText(*Screen().nickname, "Annabelle"));
  ASSERT_TRUE(Press("JoinOrCreateRoom"));
  ASSERT_TRUE(game->RunUntil([&] { return !Screen().joinFailed->text().empty(); }, {&bob}));
  EXPECT_EQ(Screen().joinFailed->text(), "The server refused this nickname: it is too long or has control characters.");
  ASSERT_TRUE(game->RunUntil([&] { return Status() == "Ready! Create a room or join one"; }, {&bob}));
  EXPECT_FALSE(game->client().InRoom());
  EXPECT_TRUE(Screen().btnCreateRoom->interactable());
  EXPECT_TRUE(Screen().btnJoinRoom->interactable());
  // Reaching the ready status must not wipe the reason, or the player might never get to read it.
  EXPECT_EQ(Screen().joinFailed->text(), "The server refused this nickname: it is too long or has control characters.")
      << "still there once the client is back on the master server";
  // A shorter one is taken.
  ASSERT_TRUE(Ui().TypeText(*Screen().nickname, "Anna"));
  ASSERT_TRUE(Press("JoinOrCreateRoom"));
  ASSERT_TRUE(game->RunUntil([&] { return game->client().InRoom(); }, {&bob}));
  EXPECT_EQ(Screen().joinFailed->text(), "");
}

TEST_F(OnlineLobbyTest, TheServerFieldExplainsABadAddressAndSwitchesAtOnce) {
  EnterLobby();
  EXPECT_EQ(Screen().serverAddress->text(), roomd.Address()) << "the service in use";
  struct Malformed {
    std::string typed;
    std::string shown;
  };
  // One row for each way to be malformed: a blank inside the host, a port above 65535, a colon
  // without a port, and a port without a host.
  const Malformed malformed[] = {
      {"my host", "\u201cmy host\u201d is not a server address. Write HOST or HOST:PORT."},
      {"example.org:99999", "\u201cexample.org:99999\u201d is not a server address. Write HOST or HOST:PORT."},
      {"example.org:", "\u201cexample.org:\u201d is not a server address. Write HOST or HOST:PORT."},
      {":5070", "\u201c:5070\u201d is not a server address. Write HOST or HOST:PORT."},
  };
  for (const Malformed& each : malformed) {
    ASSERT_TRUE(Ui().TypeText(*Screen().serverAddress, each.typed));
    // Each message quotes what was typed, so a line left over from the row before cannot pass.
    EXPECT_EQ(Screen().joinFailed->text(), each.shown);
    EXPECT_FALSE(Store().HasKey(RoomSession::SERVER_ADDRESS_KEY)) << "not stored: " << each.typed;
    EXPECT_EQ(game->client().State(), roomservice::ClientState::JoinedLobby) << "the connection stays";
  }

  // A well-formed address where nothing answers: stored, used at once, and the lobby says so.
  ASSERT_TRUE(Ui().TypeText(*Screen().serverAddress, " 127.0.0.1:1 "));
  EXPECT_EQ(Store().GetString(RoomSession::SERVER_ADDRESS_KEY), "127.0.0.1:1");
  EXPECT_EQ(Screen().serverAddress->text(), "127.0.0.1:1");
  // A well-formed address clears the last complaint. If that stayed, this wait would end at once
  // and the next check would find the wrong text.
  ASSERT_TRUE(game->RunUntil([&] { return !Screen().joinFailed->text().empty(); }, {&bob}));
  EXPECT_EQ(Screen().joinFailed->text(), "No game server answers at 127.0.0.1:1.");
  EXPECT_EQ(game->world().ActiveSceneIndex(), 1) << "the player stays in the lobby";
  // Without a connection no room request can be made, so both buttons stay locked until a server
  // answers.
  EXPECT_FALSE(Screen().btnCreateRoom->interactable());
  EXPECT_FALSE(Screen().btnJoinRoom->interactable());

  // The right address again: connected, the lobby ready, the failure line cleared.
  ASSERT_TRUE(Ui().TypeText(*Screen().serverAddress, roomd.Address()));
  ASSERT_TRUE(game->RunUntil([&] { return Status() == "Ready! Create a room or join one"; }, {&bob}));
  EXPECT_EQ(Store().GetString(RoomSession::SERVER_ADDRESS_KEY), roomd.Address());
  EXPECT_EQ(Screen().joinFailed->text(), "");
  EXPECT_TRUE(Screen().btnCreateRoom->interactable());
  EXPECT_EQ(game->world().ActiveSceneIndex(), 1);
}

// An address given at the start wins over the stored one, and the stored one wins over the
// default. Only when both are missing does the game use the default and report a local start.
TEST_F(OnlineLobbyTest, AStoredServerIsUsedUnlessTheStartNamesOne) {
  struct Case {
    std::string given;   // --room-service
    std::string stored;  // the lobby's field
    std::string used;
    bool startsLocal;
  };
  const Case cases[] = {
      {"", "", roomservice::DEFAULT_SERVER_ADDRESS, true},
      {"", "play.example.org", "play.example.org", false},
      {"127.0.0.2:6000", "play.example.org", "127.0.0.2:6000", false},
      {"127.0.0.2:6000", "", "127.0.0.2:6000", false},
  };
  for (const Case& each : cases) {
    // Built anew for each case, so that an address set by one row does not carry over to the next.
    BuildSettings build;
    // An empty entry stands for an option that was not given, so it is left unset and not set to
    // an empty text.
    if (!each.given.empty()) build.Set("roomService", each.given);
    bool startsLocal = false;
    roomservice::ConnectionSettings settings = RoomSession::SettingsFromBuild(build, &startsLocal, each.stored);
    EXPECT_EQ(settings.server, each.used) << each.given << " / " << each.stored;
    EXPECT_EQ(startsLocal, each.startsLocal) << each.given << " / " << each.stored;
  }
}

TEST_F(OnlineLobbyTest, SwitchingTheRegionStaysInTheLobby) {
  EnterLobby();
  // The region already connected: only the room-name field is cleared.
  ASSERT_TRUE(Ui().TypeText(*Screen().roomName, "abc"));
  // Called directly while the dropdown still stands on the connected region, to reach the case
  // where the choice changes nothing. The connection has to stay as it is.
  Lobby().OnDropdownValueChangedByUser();
  EXPECT_EQ(Screen().roomName->text(), "");
  EXPECT_FALSE(Lobby().changeRegion);
  EXPECT_EQ(game->client().State(), roomservice::ClientState::JoinedLobby);

  // Index 1 is "us" in the list of "eu" and "us".
  ASSERT_TRUE(Ui().SelectOption(*Screen().region, 1));
  EXPECT_TRUE(log.Has("Region: us"));
  // Both conditions are needed: the ready text may still be the one from the old region, and the
  // new region may be connected before its lobby is joined.
  ASSERT_TRUE(game->RunUntil([&] { return Lobby().RegionConnectedTo() == "us/0" && Status().rfind("Ready!", 0) == 0; },
                             {&bob}));
  EXPECT_EQ(game->world().ActiveSceneIndex(), 1) << "the disconnect of a region switch stays in the lobby";
  // The flag marks a disconnect that belongs to a switch. It has to be down again afterwards, so
  // that a later disconnect is not taken for one.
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
  // Gives the home scene some frames, and the state check after it proves that the connection
  // outlived the lobby. Without that, the test would cover an ordinary connect.
  game->RunFor(0.2, {&bob});
  ASSERT_EQ(game->client().State(), roomservice::ClientState::JoinedLobby);
  game->world().LoadSceneNow(1);
  // The lobby cannot wait for an arrival event here; it has to take its status and unlock its
  // controls from the state in which it finds the client.
  ASSERT_TRUE(game->RunUntil([&] { return Status() == "Ready! Create a room or join one"; }, {&bob}));
  EXPECT_TRUE(Screen().btnCreateRoom->interactable());
  EXPECT_TRUE(Screen().btnJoinRoom->interactable());
  EXPECT_EQ(Screen().serverName->text(), "Server: eu");
}

TEST_F(OnlineLobbyTest, TheHomeButtonDisconnectsAndGoesHome) {
  EnterLobby();
  ASSERT_TRUE(Press("GoToHome"));
  // By the time home is shown the client must be disconnected already, so the connection is
  // checked right after the scene change with no further wait.
  ASSERT_TRUE(game->RunUntil([&] { return game->world().ActiveSceneIndex() == 0; }, {&bob}));
  EXPECT_FALSE(game->client().IsConnected());
}

TEST_F(OnlineLobbyTest, TheLobbyScreenTurnsKeysIntoTexts) {
  // Does not wait for the connection and runs no frames afterwards, so the texts set below are not
  // overwritten by the lobby's own progress.
  game->world().LoadSceneNow(1);
  LobbyUIManager& screen = Screen();
  struct FailureCase {
    std::string given;
    std::string shown;
  };
  // The text is replaced only if it opens with the words for a failed join and also contains "no
  // match found" in any case. The third row lacks the phrase and the fourth lacks the opening, so
  // both are shown as given.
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
  // The key is spelled this way in the code and has to be used so. Its text names a room, so it is
  // translated only when a value comes with it.
  screen.SetConnectionStatusText("watingForOpponent", std::string("KLMNOP"));
  EXPECT_EQ(screen.tmpConnectionStatus->text(), "Room KLMNOP: waiting for an opponent");
  screen.SetConnectionStatusText("readyCreateJoinRoom");
  EXPECT_EQ(screen.tmpConnectionStatus->text(), "Ready! Create a room or join one");
  // A status without a translation is shown as it stands, whereas the join button ignores a key it
  // does not know.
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
  // The button remembers its last key, joinRoutine, and reads it again in German. The status was
  // raw text with no key behind it, so it stays.
  EXPECT_EQ(screen.buttonJoinRoomText->text(), "Suche abbrechen");
  EXPECT_EQ(screen.tmpConnectionStatus->text(), "connect...");
}

// What the failure line says for each cause, checked in every language through the tables:
// every key the notices name exists, and its named values are the ones given.
TEST(LobbyNotices, EveryDisconnectAndRefusalNamesItsCause) {
  using roomservice::DisconnectCause;
  using roomservice::protocol::ReturnCode;
  struct DisconnectCase {
    DisconnectCause cause;
    const char* key;  // "" for none
  };
  // Causes that mean the same to the player share a key: both timeouts are a lost connection, and
  // both disconnects made by the server are a server that closed it.
  const DisconnectCase disconnects[] = {
      {DisconnectCause::DisconnectByClientLogic, ""},
      {DisconnectCause::ExceptionOnConnect, "LOBBY_ERR_UNREACHABLE"},
      {DisconnectCause::DnsExceptionOnConnect, "LOBBY_ERR_HOST_UNKNOWN"},
      {DisconnectCause::ServerAddressInvalid, "LOBBY_ERR_SERVER_ADDRESS_BAD"},
      {DisconnectCause::ServerTimeout, "LOBBY_ERR_CONNECTION_LOST"},
      {DisconnectCause::ClientTimeout, "LOBBY_ERR_CONNECTION_LOST"},
      {DisconnectCause::InvalidAuthentication, "LOBBY_ERR_WRONG_GAME"},
      {DisconnectCause::MaxCcuReached, "LOBBY_ERR_SERVER_FULL"},
      {DisconnectCause::InvalidRegion, "LOBBY_ERR_REGION"},
      {DisconnectCause::DisconnectByServerLogic, "LOBBY_ERR_SERVER_CLOSED"},
      {DisconnectCause::DisconnectByOperationLimit, "LOBBY_ERR_SERVER_CLOSED"},
  };
  for (const DisconnectCase& each : disconnects) {
    auto notice = NoticeForDisconnect(each.cause, "host.example:5070", "asia");
    SCOPED_TRACE(roomservice::DisconnectCauseName(each.cause));
    // No notice is expected here, so the row ends before the lines that read one.
    if (std::string(each.key).empty()) {
      EXPECT_FALSE(notice) << "the player asked for it";
      continue;
    }
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->key, each.key);
  }
  // Checks that the region given as the third argument reaches the notice under the name "region".
  // A missing name or a value of another type throws and fails the test.
  EXPECT_EQ(
      std::get<std::string>(NoticeForDisconnect(DisconnectCause::InvalidRegion, "h", "asia")->values.at("region")),
      "asia");

  const std::string fine = "Ann";
  // One byte over the limit of 32, the shortest length that is refused.
  const std::string tooLong(33, 'a');
  struct RefusalCase {
    ReturnCode code;
    std::string nickname;
    std::string room;
    const char* key;
    bool passes;  // a random search tries again
  };
  // For InvalidArgument the code alone does not say which field was at fault. The nickname and the
  // room name are held against the default rules, and only when both pass does the general key
  // apply.
  const RefusalCase refusals[] = {
      {ReturnCode::GameIdAlreadyExists, fine, "ABCDEF", "LOBBY_ERR_ROOM_NAME_TAKEN", true},
      {ReturnCode::GameDoesNotExist, fine, "ABCDEF", "LOBBY_ERR_ROOM_MISSING", true},
      {ReturnCode::GameFull, fine, "ABCDEF", "LOBBY_ERR_ROOM_FULL", true},
      {ReturnCode::GameClosed, fine, "ABCDEF", "LOBBY_ERR_ROOM_CLOSED", true},
      {ReturnCode::NoMatchFound, fine, "", "LOBBY_NO_MATCH_FOUND", true},
      {ReturnCode::ServerFull, fine, "ABCDEF", "LOBBY_ERR_SERVER_BUSY", false},
      {ReturnCode::InvalidArgument, tooLong, "ABCDEF", "LOBBY_ERR_NICKNAME_REFUSED", false},
      {ReturnCode::InvalidArgument, "tab\there", "ABCDEF", "LOBBY_ERR_NICKNAME_REFUSED", false},
      {ReturnCode::InvalidArgument, fine, tooLong, "LOBBY_ERR_ROOM_NAME_REFUSED", false},
      // Within the default rules: the refused value is in the server's words.
      {ReturnCode::InvalidArgument, fine, "ABCDEF", "LOBBY_ERR_REFUSED", false},
      {ReturnCode::NotAllowed, fine, "ABCDEF", "LOBBY_ERR_REFUSED", false},
  };
  for (const RefusalCase& each : refusals) {
    SCOPED_TRACE(static_cast<int>(each.code));
    LobbyNotice notice = NoticeForRefusal(static_cast<short>(each.code), "Said the server", each.room, each.nickname);
    EXPECT_EQ(notice.key, each.key);
    // Another try helps when the trouble lies with one particular room, such as a full or a closed
    // one. It does not help when the server is full or the request itself is refused, as the same
    // answer would come again.
    EXPECT_EQ(PassesWithAnotherTry(static_cast<short>(each.code)), each.passes);
    if (notice.key == "LOBBY_ERR_REFUSED") {
      EXPECT_EQ(std::get<std::string>(notice.values.at("reason")), "Said the server");
    }
  }

  // A server set tighter than the defaults names the refused field first.
  EXPECT_EQ(NoticeForRefusal(static_cast<short>(ReturnCode::InvalidArgument),
                             "Nickname is too long or has control characters", "ABCDEF", fine)
                .key,
            "LOBBY_ERR_NICKNAME_REFUSED");
  EXPECT_EQ(NoticeForRefusal(static_cast<short>(ReturnCode::InvalidArgument),
                             "Room name is too long or has control characters", "ABCDEF", fine)
                .key,
            "LOBBY_ERR_ROOM_NAME_REFUSED");

  // Every key named above reads in every language with the values given, and reads differently
  // from English.
  World world(1);
  EngineOptions options;
  options.headless = true;
  // The engine gets paths in a temporary folder of this test's own.
  options.paths = TestPaths((std::filesystem::temp_directory_path() / "binquake-notices").string());
  options.startLocale = "en";
  AddEngineSystems(world, options);
  Localization& texts = world.Get<Localization>();
  // A notice holds a key and values, not finished text, so the same one can be read in each
  // language in turn. Keys shared by several causes appear more than once, which does no harm.
  std::vector<LobbyNotice> all;
  for (const DisconnectCase& each : disconnects) {
    // The disconnect the player asked for gives no notice and is left out.
    if (auto notice = NoticeForDisconnect(each.cause, "host.example:5070", "asia")) all.push_back(*notice);
  }
  for (const RefusalCase& each : refusals) {
    all.push_back(NoticeForRefusal(static_cast<short>(each.code), "Said the server", each.room, each.nickname));
  }
  for (const LobbyNotice& notice : all) {
    // Selected anew for every notice, because the inner loop leaves Italian selected.
    ASSERT_TRUE(texts.SelectLocale("en"));
    const std::string english = texts.GetLocalizedString("UI", notice.key, notice.values);
    for (const char* locale : {"de", "es", "fr", "it"}) {
      ASSERT_TRUE(texts.SelectLocale(locale));
      const std::string shown = texts.GetLocalizedString("UI", notice.key, notice.values);
      EXPECT_FALSE(shown.empty()) << notice.key << " in " << locale;
      // A text equal to the English one counts as not translated, so a translation that happens to
      // read the same would fail here too.
      EXPECT_NE(shown, english) << notice.key << " in " << locale;
      // A brace left in the text means that a placeholder found no value under its name, for
      // example because a translation spells that name differently.
      EXPECT_EQ(shown.find('{'), std::string::npos) << notice.key << " in " << locale << ": " << shown;
    }
  }
}

}  // namespace
}  // namespace bq::test

// The lobby controller's matchmaking: create or join a room by name, the random search with its
// timer and abort, leaving, going home, and the room callbacks that follow.
//
// The random search joins an open room when there is one and otherwise opens one itself and waits
// in it as the open room for the next searcher (join or create), so two players who search at the
// same time meet. Two who open their rooms at the same moment would each wait in their own: a
// searcher alone in its room looks again after a few seconds (a random time, so that two such
// searchers do not look at the same moment), leaving its room for the other's when there is one.
#include <algorithm>
#include <cctype>

#include "core/ReleaseManager.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "online/LobbyManager.h"
#include "online/LobbyNotices.h"
#include "online/LobbyTexts.h"
#include "online/LobbyUIManager.h"
#include "online/OnlineGameManager.h"
#include "online/RoomSession.h"
#include "services/BuildSettings.h"
#include "services/FBAManager.h"

namespace bq {
namespace {

constexpr int ONLINE_MATCH_SCENE = 2;

std::string UpperCased(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

bool EndsWithNoMatchFound(const std::string& message) {
  std::string lower = message;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  const std::string ending = "no match found";
  return lower.size() >= ending.size() && lower.compare(lower.size() - ending.size(), ending.size(), ending) == 0;
}

// Every room of this game: two players who see each other's user ids, listed and open.
roomservice::RoomOptions GameRoomOptions(const BuildSettings& build) {
  roomservice::RoomOptions options;
  options.maxPlayers = 2;
  options.publishUserId = true;
  options.isVisible = true;
  options.isOpen = true;
  // A player whose connection drops keeps the seat for a while and can rejoin the match.
  options.playerTtlMs = RoomSession::PlayerTtlMs(build);
  return options;
}

}  // namespace

std::string LobbyManager::GenerateRandomAlphaNumericStr(World& world, int desiredLength) {
  const std::string letters = ROOM_NAME_LETTERS;
  std::string text;
  while (static_cast<int>(text.size()) < desiredLength) {
    text += letters[static_cast<std::size_t>(world.random.Range(0, static_cast<int>(letters.size())))];
  }
  return text;
}

void LobbyManager::ClearSearchFlags() {
  isJoinRoomRoutineRunning = false;
  isRoomJoined = false;
  hasResponeFromServer = false;
  isWaitingInSearchRoom = false;
}

void LobbyManager::JoinOrCreateRoom() {
  LobbyUIManager* ui = world().TryGet<LobbyUIManager>();
  if (!ui) return;
  ui->SetJoinFailedText("");
  keepFailureOnMasterArrival = false;
  roomservice::RoomClient& client = Session().Client();
  if (!client.IsConnected()) return;
  ChangePlayerNickname();
  ui->SetBtnCreateJoinRoomInteractable(false);
  ui->SetBtnJoinRoomText("leaveRoom");
  ui->SetRoomNameActive(false);
  std::string typed = ui->GetInputRoomNameText();
  bool asked = false;
  if (!typed.empty()) {
    std::string name = UpperCased(typed);
    Log::Info("Join room " + name);
    askedRoomName = name;
    asked = client.JoinRoom(name);
  } else {
    Log::Info("Create a Room");
    roomName = GenerateRandomAlphaNumericStr(world(), 6);
    // Shown so that the creator can pass the name on.
    ui->SetInputRoomNameText(*roomName);
    asked = client.CreateRoom(*roomName, GameRoomOptions(BuildSettings::Of(world())));
  }
  if (asked) return;
  // The client is between two servers (for example still joining the lobby): no answer will
  // come, so the controls must not wait for one. The press can be repeated in a moment.
  Log::Info("The room request could not be sent now");
  UnlockRoomControls();
  ui->SetRoomNameActive(true);
  ui->SetInputRoomNameText(typed);
  ui->OnRoomNameChanged();
}

void LobbyManager::JoinRandomRoom() {
  LobbyUIManager* ui = world().TryGet<LobbyUIManager>();
  if (!ui) return;
  ui->SetJoinFailedText("");
  keepFailureOnMasterArrival = false;
  roomservice::RoomClient& client = Session().Client();
  if (isJoinRoomRoutineRunning) {
    // The same button aborts a running search.
    AbortSearch();
    return;
  }
  if (!client.IsConnected()) {
    ClearSearchFlags();
    return;
  }
  ChangePlayerNickname();
  if (client.InRoom()) {
    ClearSearchFlags();
    LeaveRoom();
    return;
  }
  joinRoomRoutine = StartCoroutine(JoinRoomRoutine());
  ui->SetBtnCreateJoinRoomInteractable(false);
  ui->SetBtnJoinRoomText("joinRoutine");
  ui->SetRoomNameActive(false);
}

void LobbyManager::AbortSearch() {
  StopCoroutine(joinRoomRoutine);
  roomservice::RoomClient& client = Session().Client();
  bool inRoom = client.InRoom();
  // A request still under way would put the player into a room after all: that room is left
  // as soon as it is entered.
  roomservice::ClientState state = client.State();
  abandonedRoomRequest = !inRoom && state != roomservice::ClientState::ConnectedToMasterServer &&
                         state != roomservice::ClientState::JoinedLobby && client.IsConnected();
  ClearSearchFlags();
  if (inRoom) {
    // Back on the master server the controls work again.
    LeaveRoom();
    return;
  }
  if (LobbyUIManager* ui = world().TryGet<LobbyUIManager>()) {
    ui->SetBtnCreateJoinRoomInteractable(true);
    ui->SetBtnJoinRoomText("joinRandom");
    ui->SetRoomNameActive(true);
  }
  client.JoinLobby();
}

Routine LobbyManager::JoinRoomRoutine() {
  RoomJoiningTimeout = ReleaseManager::Of(world()).joiningRoomTimeout;
  isJoinRoomRoutineRunning = true;
  isWaitingInSearchRoom = false;
  StartCoroutine(JoinRoomTimer());
  roomservice::RoomClient* client = &Session().Client();
  while (RoomJoiningTimeout > 0) {
    co_await WaitForSeconds{1};
    if (RoomJoiningTimeout <= 0) break;
    searchAnswer = SearchAnswer::Pending;
    // A client between two servers cannot ask now; the next second it can.
    if (!client->JoinRandomRoom()) continue;
    if (LobbyUIManager* ui = world().TryGet<LobbyUIManager>()) ui->SetBtnJoinRoomText("joinRoutine");
    co_await WaitUntil{[this] { return searchAnswer != SearchAnswer::Pending; }};
    if (searchAnswer == SearchAnswer::NoMatch) {
      // Nobody waits: this player opens the room the next searcher finds.
      Log::Info("Create a Room");
      roomName = GenerateRandomAlphaNumericStr(world(), 6);
      searchAnswer = SearchAnswer::Pending;
      if (!client->CreateRoom(*roomName, GameRoomOptions(BuildSettings::Of(world())))) continue;
      co_await WaitUntil{[this] { return searchAnswer != SearchAnswer::Pending; }};
    }
    if (searchAnswer == SearchAnswer::Refused) {
      if (PassesWithAnotherTry(searchRefusalCode)) continue;
      // Trying again would be refused again: the player reads why.
      ClearSearchFlags();
      EndSearchWithoutMatch();
      ShowRefusal(searchRefusalCode, searchRefusalMessage, std::string());
      co_return;
    }
    if (searchAnswer != SearchAnswer::Joined) continue;
    // In a room. With two players in it, its creator loads the match; a player alone in it
    // waits for the next searcher.
    bool lookAgain = false;
    while (!lookAgain) {
      if (!isWaitingInSearchRoom) {
        co_await WaitUntil{[this] { return isWaitingInSearchRoom || !Session().Client().InRoom(); }};
        if (!client->InRoom()) break;
        continue;
      }
      searchRecheckAt = world().time.unscaledTime + world().random.Range(2.0f, 4.0f);
      co_await WaitUntil{[this] {
        return !isWaitingInSearchRoom || RoomJoiningTimeout <= 0 || world().time.unscaledTime >= searchRecheckAt;
      }};
      lookAgain = isWaitingInSearchRoom;
    }
    if (client->InRoom()) LeaveSearchRoom();
    co_await WaitUntil{[this] {
      roomservice::RoomClient& each = Session().Client();
      return !each.IsConnected() || each.State() == roomservice::ClientState::ConnectedToMasterServer ||
             each.State() == roomservice::ClientState::JoinedLobby;
    }};
  }
  ClearSearchFlags();
  EndSearchWithoutMatch();
  ShowNotice({"LOBBY_SEARCH_TIMED_OUT", {}}, false);
}

void LobbyManager::LeaveSearchRoom() {
  // The seat goes with the player: nobody is kept waiting for a searcher who moved on.
  isWaitingInSearchRoom = false;
  isRoomJoined = false;
  Session().Client().LeaveRoom(false);
  if (LobbyUIManager* ui = world().TryGet<LobbyUIManager>()) ui->SetInputRoomNameText("");
}

void LobbyManager::EndSearchWithoutMatch() {
  ResetRoomControls();
  roomservice::RoomClient& client = Session().Client();
  if (client.IsConnected() && !client.InLobby()) client.JoinLobby();
}

Routine LobbyManager::JoinRoomTimer() {
  while (isJoinRoomRoutineRunning && RoomJoiningTimeout > 0) {
    --RoomJoiningTimeout;
    Log::Info("Time" + std::to_string(RoomJoiningTimeout));
    co_await WaitForSeconds{1};
  }
}

void LobbyManager::LeaveRoom() {
  Session().Client().LeaveRoom(true);
  if (LobbyUIManager* ui = world().TryGet<LobbyUIManager>()) {
    ui->SetBtnJoinRoomInteractable(false);
    ui->SetBtnCreateJoinRoomInteractable(false);
    ui->SetRoomNameActive(false);
    ui->SetBtnJoinRoomText("joinRandom");
    ui->SetInputRoomNameText("");
  }
}

void LobbyManager::GoToHome() {
  // The disconnect handler takes the player home (no region switch is under way). With no
  // connection to end there is no disconnect to wait for.
  goingHome = true;
  bool connected = Session().Client().IsConnected();
  Session().Disconnect();
  if (!connected) world().LoadScene(0);
}

namespace {

int ActivePlayers(roomservice::Room& room) {
  int count = 0;
  for (const auto& [number, player] : room.players) count += player.isInactive ? 0 : 1;
  return count;
}

}  // namespace

void LobbyManager::OnJoinedRoom() {
  roomservice::RoomClient& client = Session().Client();
  std::string name = client.CurrentRoom() ? client.CurrentRoom()->name : std::string();
  Log::Info("Player " + client.Nickname() + " joined room " + name + " ");
  if (abandonedRoomRequest) {
    // The player stopped the search before this answer came.
    abandonedRoomRequest = false;
    LeaveRoom();
    return;
  }
  if (LobbyUIManager* ui = world().TryGet<LobbyUIManager>()) ui->SetInputRoomNameText(name);
  hasResponeFromServer = true;
  isRoomJoined = true;
  if (isJoinRoomRoutineRunning) {
    isWaitingInSearchRoom = client.CurrentRoom() && ActivePlayers(*client.CurrentRoom()) < 2;
    searchAnswer = SearchAnswer::Joined;
  }
}

void LobbyManager::OnPlayerEnteredRoom(const roomservice::Player& newPlayer) {
  Log::Info("Player " + newPlayer.nickname + " join to the room");
  roomservice::RoomClient& client = Session().Client();
  roomservice::Room* room = client.CurrentRoom();
  // A player who is already leaving (a search that moved on) starts no match.
  if (!room || client.State() != roomservice::ClientState::Joined || room->PlayerCount() != 2) return;
  isWaitingInSearchRoom = false;
  roomservice::Table& table = Session().playerReadyHashtable;
  table[OnlineGameManager::PLAYER_READY_CUSTOM_PROPERTY_KEY] = false;
  // The creator's choice, not the joiner's, decides who begins the first game.
  if (client.IsMasterClient()) table[OnlineGameManager::BEGIN_CUSTOM_PROPERTY_KEY] = Session().firstTurnByMasterPlayer;
  client.SetLocalPlayerProperties(table);
  // Nobody else can join or find the room now.
  client.SetRoomOpen(false);
  client.SetRoomVisible(false);
  client.LoadScene(ONLINE_MATCH_SCENE);
}

void LobbyManager::OnPlayerLeftRoom(const roomservice::Player& /*otherPlayer*/) {
  Log::Info("Remote Player left the room");
  // A searcher whose room's other player left before the match began waits for the next one.
  roomservice::Room* room = Session().Client().CurrentRoom();
  if (isJoinRoomRoutineRunning && room && ActivePlayers(*room) < 2) isWaitingInSearchRoom = true;
}

void LobbyManager::ShowRefusal(short returnCode, const std::string& message, const std::string& askedRoom) {
  ShowNotice(NoticeForRefusal(returnCode, message, askedRoom, playerNickname), true);
}

void LobbyManager::OnJoinRandomFailed(short returnCode, const std::string& message) {
  Log::InfoF("Joining room failed because of {}. returnCode: {}", message, returnCode);
  abandonedRoomRequest = false;
  isRoomJoined = false;
  if (isJoinRoomRoutineRunning) {
    // The search decides: open a room, try again, or stop with the reason.
    searchRefusalCode = returnCode;
    searchRefusalMessage = message;
    searchAnswer = EndsWithNoMatchFound(message) ? SearchAnswer::NoMatch : SearchAnswer::Refused;
    return;
  }
  hasResponeFromServer = true;
  if (EndsWithNoMatchFound(message)) {
    if (LobbyUIManager* ui = world().TryGet<LobbyUIManager>()) ui->SetJoinFailedText(JoinFailedLine(world(), message));
    keepFailureOnMasterArrival = true;
  } else {
    ShowRefusal(returnCode, message, std::string());
  }
  Session().Client().JoinLobby();
}

void LobbyManager::OnJoinRoomFailed(short returnCode, const std::string& message) {
  Log::Info("Join Room failed because: " + message);
  FBAManager::Of(world()).LogEvent(FBAManager::LOBBY_MANAGER_ON_JOINROOM_FAILED, "joinRoomFailed: ", message);
  abandonedRoomRequest = false;
  roomservice::RoomClient& client = Session().Client();
  client.JoinLobby();
  ShowRefusal(returnCode, message, askedRoomName);
  if (LobbyUIManager* ui = world().TryGet<LobbyUIManager>()) {
    ui->SetBtnJoinRoomInteractable(true);
    ui->SetRoomNameActive(true);
    ui->SetBtnCreateJoinRoomInteractable(true);
    ui->SetBtnJoinRoomText("joinRandom");
  }
}

void LobbyManager::OnCreateRoomFailed(short returnCode, const std::string& message) {
  FBAManager::Of(world()).LogEvent(FBAManager::LOBBY_MANAGER_ON_CREATEROOM_FAILED, "OnCreateRoomFailed", message);
  Log::InfoF("Creating room failed because of {}. returnCode: {}", message, returnCode);
  abandonedRoomRequest = false;
  if (isJoinRoomRoutineRunning) {
    searchRefusalCode = returnCode;
    searchRefusalMessage = message;
    searchAnswer = SearchAnswer::Refused;
    return;
  }
  // The lobby is usable again at once, and says why there is no room.
  ResetRoomControls();
  ShowRefusal(returnCode, message, roomName.value_or(std::string()));
  Session().Client().JoinLobby();
}

}  // namespace bq

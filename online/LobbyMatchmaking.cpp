// The lobby controller's matchmaking: create or join a room by name, the random search with its
// timer and abort, leaving, going home, and the room callbacks that follow.
#include <algorithm>
#include <cctype>

#include "core/ReleaseManager.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "online/LobbyManager.h"
#include "online/LobbyUIManager.h"
#include "online/OnlineGameManager.h"
#include "online/RoomSession.h"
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
roomservice::RoomOptions GameRoomOptions() {
  roomservice::RoomOptions options;
  options.maxPlayers = 2;
  options.publishUserId = true;
  options.isVisible = true;
  options.isOpen = true;
  // A player whose connection drops keeps the seat for a while and can rejoin the match.
  options.playerTtlMs = RoomSession::PlayerTtlMs();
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
}

void LobbyManager::JoinOrCreateRoom() {
  LobbyUIManager* ui = LobbyUIManager::Instance.Get();
  if (!ui) return;
  ui->SetJoinFailedText("");
  roomservice::RoomClient& client = Session().Client();
  if (!client.IsConnected()) return;
  ChangePlayerNickname();
  ui->SetBtnCreateJoinRoomInteractable(false);
  ui->SetBtnJoinRoomText("leaveRoom");
  ui->SetRoomNameActive(false);
  std::string typed = ui->GetInputRoomNameText();
  if (!typed.empty()) {
    std::string name = UpperCased(typed);
    Log::Info("Join room " + name);
    client.JoinRoom(name);
  } else {
    Log::Info("Create a Room");
    roomName = GenerateRandomAlphaNumericStr(world(), 6);
    // Shown so that the creator can pass the name on.
    ui->SetInputRoomNameText(*roomName);
    client.CreateRoom(*roomName, GameRoomOptions());
  }
}

void LobbyManager::JoinRandomRoom() {
  LobbyUIManager* ui = LobbyUIManager::Instance.Get();
  if (!ui) return;
  ui->SetJoinFailedText("");
  roomservice::RoomClient& client = Session().Client();
  if (isJoinRoomRoutineRunning) {
    // The same button aborts a running search.
    StopCoroutine(joinRoomRoutine);
    ClearSearchFlags();
    ui->SetBtnCreateJoinRoomInteractable(true);
    ui->SetBtnJoinRoomText("joinRandom");
    ui->SetRoomNameActive(true);
    client.JoinLobby();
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

Routine LobbyManager::JoinRoomRoutine() {
  RoomJoiningTimeout = ReleaseManager::joiningRoomTimeout;
  isJoinRoomRoutineRunning = true;
  StartCoroutine(JoinRoomTimer());
  while (!isRoomJoined && RoomJoiningTimeout > 0) {
    co_await WaitForSeconds{1};
    Session().Client().JoinRandomRoom();
    if (LobbyUIManager* ui = LobbyUIManager::Instance.Get()) ui->SetBtnJoinRoomText("joinRoutine");
    co_await WaitUntil{[this] { return hasResponeFromServer; }};
    if (hasResponeFromServer && isRoomJoined) break;
  }
  isJoinRoomRoutineRunning = false;
}

Routine LobbyManager::JoinRoomTimer() {
  while (isJoinRoomRoutineRunning) {
    --RoomJoiningTimeout;
    Log::Info("Time" + std::to_string(RoomJoiningTimeout));
    co_await WaitForSeconds{1};
  }
}

void LobbyManager::LeaveRoom() {
  Session().Client().LeaveRoom(true);
  if (LobbyUIManager* ui = LobbyUIManager::Instance.Get()) {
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
  bool connected = Session().Client().IsConnected();
  Session().Disconnect();
  if (!connected) world().LoadScene(0);
}

void LobbyManager::OnJoinedRoom() {
  roomservice::RoomClient& client = Session().Client();
  std::string name = client.CurrentRoom() ? client.CurrentRoom()->name : std::string();
  Log::Info("Player " + client.Nickname() + " joined room " + name + " ");
  if (LobbyUIManager* ui = LobbyUIManager::Instance.Get()) ui->SetInputRoomNameText(name);
  hasResponeFromServer = true;
  isJoinRoomRoutineRunning = false;
  isRoomJoined = true;
}

void LobbyManager::OnPlayerEnteredRoom(const roomservice::Player& newPlayer) {
  Log::Info("Player " + newPlayer.nickname + " join to the room");
  roomservice::RoomClient& client = Session().Client();
  roomservice::Room* room = client.CurrentRoom();
  if (!room || room->PlayerCount() != 2) return;
  roomservice::Table& table = OnlineGameManager::playerReadyHashtable;
  table[OnlineGameManager::PLAYER_READY_CUSTOM_PROPERTY_KEY] = false;
  // The creator's choice, not the joiner's, decides who begins the first game.
  if (client.IsMasterClient()) table[OnlineGameManager::BEGIN_CUSTOM_PROPERTY_KEY] = OnlineGameManager::firstTurnByMasterPlayer;
  client.SetLocalPlayerProperties(table);
  // Nobody else can join or find the room now.
  client.SetRoomOpen(false);
  client.SetRoomVisible(false);
  client.LoadScene(ONLINE_MATCH_SCENE);
}

void LobbyManager::OnPlayerLeftRoom(const roomservice::Player& /*otherPlayer*/) { Log::Info("Remote Player left the room"); }

void LobbyManager::OnJoinRandomFailed(short returnCode, const std::string& message) {
  Log::InfoF("Joining room failed because of {}. returnCode: {}", message, returnCode);
  if (EndsWithNoMatchFound(message) && isJoinRoomRoutineRunning) {
    // The search tries again.
    isRoomJoined = false;
    return;
  }
  isRoomJoined = false;
  hasResponeFromServer = true;
  if (LobbyUIManager* ui = LobbyUIManager::Instance.Get()) ui->SetJoinFailedText("Joining room failed because " + message);
  Session().Client().JoinLobby();
}

void LobbyManager::OnJoinRoomFailed(short /*returnCode*/, const std::string& message) {
  Log::Info("Join Room failed because: " + message);
  FBAManager::LogEvent(FBAManager::LOBBY_MANAGER_ON_JOINROOM_FAILED, "joinRoomFailed: ", message);
  roomservice::RoomClient& client = Session().Client();
  if (LobbyUIManager* ui = LobbyUIManager::Instance.Get()) {
    ui->SetJoinFailedText("Joining room failed because " + message);
    client.JoinLobby();
    ui->SetBtnJoinRoomInteractable(true);
    ui->SetRoomNameActive(true);
    ui->SetBtnCreateJoinRoomInteractable(true);
    ui->SetBtnJoinRoomText("joinRandom");
  } else {
    client.JoinLobby();
  }
}

void LobbyManager::OnCreateRoomFailed(short /*returnCode*/, const std::string& message) {
  FBAManager::LogEvent(FBAManager::LOBBY_MANAGER_ON_CREATEROOM_FAILED, "OnCreateRoomFailed", message);
}

}  // namespace bq

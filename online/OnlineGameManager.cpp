// The online match controller's creation, start-up, room callbacks, the ready handshake that
// starts each game, and its disconnect handling.
#include "online/OnlineGameManager.h"

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/World.h"
#include "online/DisconnectRecovery.h"
#include "online/NetworkView.h"
#include "online/OnlineProduct.h"
#include "online/OnlineUIManager.h"
#include "online/RoomSession.h"
#include "presentation/GameTexts.h"
#include "presentation/SoundManager.h"
#include "services/FBAManager.h"

namespace bq {
namespace {

const roomservice::Player& NoPlayer() {
  static const roomservice::Player none;
  return none;
}

std::optional<bool> ReadyOf(const roomservice::Table& properties) {
  auto found = properties.find(OnlineGameManager::PLAYER_READY_CUSTOM_PROPERTY_KEY);
  if (found == properties.end() || !found->second.IsBool()) return std::nullopt;
  return found->second.AsBool();
}

const char* TrueFalse(bool value) { return value ? "True" : "False"; }

}  // namespace

RoomSession& OnlineGameManager::Session() { return RoomSession::Ensure(world()); }

void OnlineGameManager::Awake() {
  if (!ClaimSingleInstance(*this)) return;
  // The online match is the world's match too: whatever asks for the GameManager reaches it.
  world().services().Register<GameManager, PieceReports>(*this);
  runsStartUp = false;
  RegisterOperations();
}

void OnlineGameManager::RegisterOperations() {
  RegisterOperation("ContineuNextPlayer", [this] { ContineuNextPlayer(); });
  RegisterOperation("RestartGameOnlineMode", [this] { RestartGameOnlineMode(); });
  RegisterOperation("GotoLobby", [this] { GotoLobby(); });
  RegisterOperation("LeaveMatch", [this] { LeaveMatch(); });
}

void OnlineGameManager::OnEnable() {
  if (!world().services().Is(*this)) return;
  Session().AddListener(this);
  listening = true;
}

void OnlineGameManager::OnDisable() {
  if (!listening) return;
  Session().RemoveListener(this);
  listening = false;
}

void OnlineGameManager::Start() {
  if (!world().services().Is(*this)) return;
  gameState = GameState::Prepare;
  gameMode = GameMode::Online;
  if (SoundManager* sound = world().TryGet<SoundManager>()) sound->PlaySFX(sound->blinkFlutter, true, 1.0f);
  Session().playerReadyHashtable[PLAYER_READY_CUSTOM_PROPERTY_KEY] = true;
  PublishLocalProperties();
  playersInRoom.clear();
  for (roomservice::Player* player : Session().Client().PlayerList()) playersInRoom.push_back(*player);
  KeepMasterUserId();
  // Both devices know the room's name: it seeds the order of pieces alike on each.
  if (roomservice::Room* room = Session().Client().CurrentRoom()) {
    pieceDraw.Reset(PieceDrawSeedOf(room->name.c_str()), static_cast<int>(itemList.size()));
  } else {
    SeedPieceDraw();
  }
  Log::InfoF("OnStart OnlineGameScene fist turn by master: {}", TrueFalse(Session().firstTurnByMasterPlayer));
}

void OnlineGameManager::KeepMasterUserId() {
  // Room callbacks may come before the first frame: the first look decides.
  if (!masterUserId.empty()) return;
  roomservice::RoomClient& client = Session().Client();
  if (roomservice::Player* master = client.MasterClient()) masterUserId = master->userId;
  // The room is out of reach once the connection has dropped; its seat time is needed then.
  if (roomservice::Room* room = client.CurrentRoom()) seatTtlMs = room->playerTtlMs;
}

void OnlineGameManager::PublishLocalProperties() {
  Session().Client().SetLocalPlayerProperties(Session().playerReadyHashtable);
}

void OnlineGameManager::Dump(nlohmann::json& out) const {
  if (!world().services().Is(*this)) return;
  GameManager::Dump(out);
  out["myPlayerState"] = ToString(myPlayerState);
  out["isMaster"] = isMaster;
  out["isFirstRound"] = isFirstRound;
  out["isFirstTurn"] = isFirstTurn;
  out["isMasterPlayerReadyToPlay"] = isMasterPlayerReadyToPlay;
  out["isOtherPlayerReadyToPlay"] = isOtherPlayerReadyToPlay;
  out["hasContineuNextPlayerClicked"] = hasContineuNextPlayerClicked;
  out["hasAskedForRematch"] = hasAskedForRematch;
  out["isHandOverPending"] = isHandOverPending;
  out["isOwnPlacementSettling"] = isOwnPlacementSettling;
  out["isOpponentAway"] = isOpponentAway;
  out["hasOpponentLeft"] = hasOpponentLeft;
  out["isReconnecting"] = isReconnecting;
  out["isLeaving"] = isLeaving;
  const RoomSession* carried = world().TryGet<RoomSession>();
  out["firstTurnByMasterPlayer"] = carried == nullptr || carried->firstTurnByMasterPlayer;
  // The copies of the other device's pieces, as this device shows them.
  nlohmann::json copies = nlohmann::json::array();
  for (OnlineProduct* piece : world().FindObjectsOfType<OnlineProduct>()) {
    const NetworkView* view = piece->gameObject().GetComponent<NetworkView>();
    if (view == nullptr || view->viewId == 0 || view->isMine || piece->gameObject().IsDestroyed()) continue;
    Vec3 position = piece->transform().position();
    copies.push_back({{"name", piece->gameObject().name()}, {"x", position.x}, {"y", position.y}});
  }
  out["remotePieces"] = std::move(copies);
  out["localNickname"] = mLocalPlayer.nickname;
  out["remoteNickname"] = mRemotePlayer.nickname;
  if (auto* session = world().TryGet<RoomSession>()) {
    roomservice::RoomClient& client = session->Client();
    out["clientState"] = roomservice::ClientStateName(client.State());
    if (roomservice::Room* room = client.CurrentRoom()) {
      out["roomName"] = room->name;
      out["playerCount"] = room->PlayerCount();
    }
  }
}

// ---- the players -----------------------------------------------------------------------------------

const roomservice::Player& OnlineGameManager::MasterPlayer() const { return isMaster ? mLocalPlayer : mRemotePlayer; }
const roomservice::Player& OnlineGameManager::OtherPlayer() const { return isMaster ? mRemotePlayer : mLocalPlayer; }

const roomservice::Player& OnlineGameManager::GetPlayerwhersTurnItIs() const {
  if (myPlayerState == PlayerState::Idle) return NoPlayer();
  return currentPlayer == myPlayerState ? mLocalPlayer : mRemotePlayer;
}

// ---- the ready handshake -----------------------------------------------------------------------------

void OnlineGameManager::OnPlayerPropertiesUpdate(const roomservice::Player& targetPlayer,
                                                 const roomservice::Table& changedProps) {
  std::optional<bool> changedReady = ReadyOf(changedProps);
  Log::InfoF("OnPlayerPropertiesUpdate of {}: playerReady {}", targetPlayer.nickname,
             changedReady ? TrueFalse(*changedReady) : "");
  roomservice::RoomClient& client = Session().Client();
  KeepMasterUserId();
  // The player who was the master client when the match began, whoever holds the role now.
  roomservice::Player* master = nullptr;
  for (roomservice::Player* player : client.PlayerList()) {
    if (player->userId == masterUserId) master = player;
  }
  if (master && isFirstRound) {
    auto begin = master->customProperties.find(BEGIN_CUSTOM_PROPERTY_KEY);
    if (begin != master->customProperties.end() && begin->second.IsBool()) {
      Session().firstTurnByMasterPlayer = begin->second.AsBool();
    }
  }
  bool targetIsMaster = targetPlayer.userId == masterUserId;
  std::optional<bool> ready = ReadyOf(targetPlayer.customProperties);
  if (!ready) return;
  OnlineUIManager* ui = world().TryGet<OnlineUIManager>();
  if (targetIsMaster) {
    isMasterPlayerReadyToPlay = *ready;
    if (ui) ui->SetPlayer1GameOverScreenReady(*ready);
  } else {
    isOtherPlayerReadyToPlay = *ready;
    if (ui) ui->SetPlayer2GameOverScreenReady(*ready);
  }
  if (isMasterPlayerReadyToPlay && isOtherPlayerReadyToPlay) StartNextGame();
}

void OnlineGameManager::ReadReadinessFromRoom() {
  // Only between games (or before the first): a game being played has no readiness to wait for.
  if (gameState != GameState::Prepare && gameState != GameState::GameOver) return;
  if (!isFirstTurn && gameState == GameState::Prepare) return;
  bool wasBothReady = isMasterPlayerReadyToPlay && isOtherPlayerReadyToPlay;
  OnlineUIManager* ui = world().TryGet<OnlineUIManager>();
  for (roomservice::Player* player : Session().Client().PlayerList()) {
    std::optional<bool> ready = ReadyOf(player->customProperties);
    if (!ready) continue;
    if (player->userId == masterUserId) {
      isMasterPlayerReadyToPlay = *ready;
      if (ui) ui->SetPlayer1GameOverScreenReady(*ready);
    } else {
      isOtherPlayerReadyToPlay = *ready;
      if (ui) ui->SetPlayer2GameOverScreenReady(*ready);
    }
  }
  if (!wasBothReady && isMasterPlayerReadyToPlay && isOtherPlayerReadyToPlay) StartNextGame();
}

void OnlineGameManager::StartNextGame() {
  if (hasOpponentLeft || isLeaving) return;
  Log::Info("restart game-------------------------------");
  if (SoundManager* sound = world().TryGet<SoundManager>()) sound->ResumeBackgroundMusic();
  PrepareGameOnlineMode();
  if (OnlineUIManager* ui = world().TryGet<OnlineUIManager>()) {
    ui->SetGameOverScreenInactie();
    ui->SetPlayerScreenActive();
  }
}

void OnlineGameManager::PrepareGameOnlineMode() {
  roomservice::RoomClient& client = Session().Client();
  FBAManager::Of(world()).LogEvent(FBAManager::START_ONLINE_GAME, "RoomName",
                                   client.CurrentRoom() ? client.CurrentRoom()->name : "");
  KeepMasterUserId();
  isMaster = client.LocalPlayer().userId == masterUserId;
  isFirstTurn = true;
  isHandOverPending = false;
  // A rematch waits for its first turn message as the first game does: the game is no longer
  // over (the match state and the forfeit rules read it so).
  gameState = GameState::Prepare;
  myPlayerState = isMaster ? PlayerState::Player1 : PlayerState::Player2;
  SetUpOnlineTurnClock();
  // The rematch button works again for the end of this game.
  hasAskedForRematch = false;

  mLocalPlayer = client.LocalPlayer();
  for (const roomservice::Player& player : playersInRoom) {
    if (player.userId != mLocalPlayer.userId) mRemotePlayer = player;
  }
  // The live record has the nickname the other player uses now.
  if (roomservice::Player* live = client.FindPlayer(mRemotePlayer.actorNumber)) mRemotePlayer = *live;

  OnlineUIManager* ui = world().TryGet<OnlineUIManager>();
  ShowPlayersInRoom();
  if (Session().firstTurnByMasterPlayer) {
    currentPlayer = PlayerState::Player1;
    if (ui) {
      ui->SetMasterPlayerActive();
      ui->SetOtherPlayerInactive();
    }
  } else {
    currentPlayer = PlayerState::Player2;
    if (ui) {
      ui->SetOtherPlayerActive();
      ui->SetMasterPlayerInactive();
    }
  }
  if (!ui) return;
  const roomservice::Player& beginner = Session().firstTurnByMasterPlayer ? MasterPlayer() : OtherPlayer();
  ui->ShowTapIfReadyScreen(beginner.nickname, currentPlayer == myPlayerState);
  ShowPlayerTexts();
}

void OnlineGameManager::ShowPlayersInRoom() {
  OnlineUIManager* ui = world().TryGet<OnlineUIManager>();
  if (!ui) return;
  // The list's rows stand beside the readiness marks, the master client's first: a player who
  // has left the room leaves an empty row without a mark. Read from the room's own record of
  // this device, so that it holds before the first game too.
  const roomservice::Player& local = Session().Client().LocalPlayer();
  const bool localIsMaster = local.userId == masterUserId;
  std::string master = localIsMaster ? local.nickname : mRemotePlayer.nickname;
  std::string other = localIsMaster ? mRemotePlayer.nickname : local.nickname;
  if (hasOpponentLeft) (localIsMaster ? other : master).clear();
  ui->SetGameOverScreenPlayerInRoomText(
      GameText(world(), "ONLINE_PLAYERS_IN_ROOM", {{"player1", master}, {"player2", other}}));
  ui->SetGameOverScreenReadyMarksShown(!hasOpponentLeft || localIsMaster, !hasOpponentLeft || !localIsMaster);
}

void OnlineGameManager::ShowPlayerTexts() {
  OnlineUIManager* ui = world().TryGet<OnlineUIManager>();
  if (!ui) return;
  ui->SetMasterPlayerText(MasterPlayer().nickname);
  ui->SetScoreToMasterPlayer(std::to_string(player1Score));
  ui->SetOtherPlayerText(OtherPlayer().nickname);
  ui->SetScoreToOtherPlayer(std::to_string(player2Score));
}

// ---- other room callbacks ------------------------------------------------------------------------------

void OnlineGameManager::OnApplicationPause(bool paused) {
  Log::InfoF("OnApplicationPause: {}", TrueFalse(paused));
  if (paused || mRemotePlayer.actorNumber < 0) return;
  roomservice::Player* remote = Session().Client().FindPlayer(mRemotePlayer.actorNumber);
  if (!remote) return;
  if (std::optional<bool> ready = ReadyOf(remote->customProperties)) isOtherPlayerReadyToPlay = *ready;
}

void OnlineGameManager::OnPlayerEnteredRoom(const roomservice::Player& newPlayer) {
  Log::Info("OnPlayerEnteredRoom: " + newPlayer.nickname);
  if (isOpponentAway && IsRemote(newPlayer)) OnOpponentBack();
}

void OnlineGameManager::OnPlayerLeftRoom(const roomservice::Player& otherPlayer) {
  Log::Info("OnPlayerLeftRoom: " + otherPlayer.nickname);
  if (!IsRemote(otherPlayer)) return;
  if (otherPlayer.isInactive) {
    // The connection dropped; the room keeps the seat for its player time-to-live.
    OnOpponentAway();
    return;
  }
  roomservice::RoomClient& client = Session().Client();
  // Local copies only; nothing is sent. The records are looked up, never kept: a player who has
  // left for good has none any more.
  for (roomservice::Player* player :
       {client.FindPlayer(mLocalPlayer.actorNumber), client.FindPlayer(mRemotePlayer.actorNumber)}) {
    if (player) player->customProperties.erase(PLAYER_READY_CUSTOM_PROPERTY_KEY);
  }
  mLocalPlayer.customProperties.erase(PLAYER_READY_CUSTOM_PROPERTY_KEY);
  mRemotePlayer.customProperties.erase(PLAYER_READY_CUSTOM_PROPERTY_KEY);
  OnOpponentGone(isOpponentAway);
}

void OnlineGameManager::OnLeftRoom() {
  Log::Info("OnLeftRoom: the room was left");
  isLeaving = true;
  Session().Client().LoadScene(LOBBY_SCENE);
}

void OnlineGameManager::OnConnectedToMaster() { Log::Info("oncConnect----------------------------------------"); }

// ---- disconnects -------------------------------------------------------------------------------------------

void OnlineGameManager::OnDisconnected(roomservice::DisconnectCause cause) {
  // The match scene and its screens stay as they are.
  LogDisconnectCauses(cause);
  bool recoverable = CanRecoverFromDisconnect(cause);
  if (isLeaving || cause == roomservice::DisconnectCause::DisconnectByClientLogic) return;
  if (isReconnecting) return;  // a failed rejoin attempt: the rejoin routine tries again
  if (recoverable) Recover();
  // Nobody to play with any more: nothing to get back to; the lobby button is enough.
  if (hasOpponentLeft) return;
  // Whatever the cause, the match waits for this device only while the room keeps its seat.
  StartReconnecting();
}

void OnlineGameManager::LogDisconnectCauses(roomservice::DisconnectCause cause) {
  if (std::optional<DisconnectCauseEvent> event = MatchDisconnectEvent(cause)) {
    FBAManager::Of(world()).LogEvent(event->eventName, event->parameterName, roomservice::DisconnectCauseName(cause));
  }
}

bool OnlineGameManager::CanRecoverFromDisconnect(roomservice::DisconnectCause cause) {
  Log::Info(std::string("Cause of Disconecton: ___-----___--->>> ") + roomservice::DisconnectCauseName(cause));
  return IsRecoverableDisconnect(cause);
}

void OnlineGameManager::Recover() { RecoverRoomConnection(Session()); }

}  // namespace bq

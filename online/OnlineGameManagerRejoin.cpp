// Dropped connections, forfeits and leaving the online match.
//
// The room keeps a dropped player's seat for its player time-to-live. The device that stayed shows
// that it waits. The returning device asks for the match as it stands (event 4) and takes over the
// answer (event 3), since only the device that stayed saw everything the room passed on meanwhile;
// it asks even when the other device never saw it go (a new connection that took over the seat
// before the old one timed out). A player who does not come back in time, or who leaves, loses by forfeit. The
// dropped device shows that it reconnects, tries to rejoin until the seat is given up, and then
// goes back to the lobby with a message.
#include <limits>

#include "engine/Log.h"
#include "engine/World.h"
#include "engine/platform/Localization.h"
#include "engine/ui/TextSprite.h"
#include "online/DisconnectRecovery.h"
#include "online/OnlineGameManager.h"
#include "online/OnlineUIManager.h"
#include "online/RoomSession.h"
#include "roomservice/protocol/ReturnCode.h"

namespace bq {
namespace {

constexpr const char* TEXT_TABLE = "UI";

std::optional<std::int32_t> IntAt(const roomservice::ValueArray& values, std::size_t index) {
  if (index >= values.size() || !values[index].IsInt()) return std::nullopt;
  std::int64_t value = values[index].AsInt();
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

std::optional<PlayerState> PlayerOf(std::int32_t value) {
  if (value == static_cast<std::int32_t>(PlayerState::Player1)) return PlayerState::Player1;
  if (value == static_cast<std::int32_t>(PlayerState::Player2)) return PlayerState::Player2;
  return std::nullopt;
}

PlayerState OtherOf(PlayerState player) {
  return player == PlayerState::Player1 ? PlayerState::Player2 : PlayerState::Player1;
}

}  // namespace

bool OnlineGameManager::IsRemote(const roomservice::Player& player) {
  // Before the first game the remote record is not known yet: anyone but this device counts.
  if (mRemotePlayer.actorNumber < 0) return player.actorNumber != Session().Client().LocalPlayer().actorNumber;
  return player.actorNumber == mRemotePlayer.actorNumber;
}

// ---- where the game stands -----------------------------------------------------------------------

OnlineGameManager::MatchPhase OnlineGameManager::CurrentPhase() const {
  if (gameState == GameState::Lost || gameState == GameState::GameOver) return MatchPhase::GameOver;
  if (isFirstTurn) return MatchPhase::FirstTurn;
  return isHandOverPending ? MatchPhase::HandOver : MatchPhase::PieceInPlay;
}

void OnlineGameManager::RefreshTapButton() {
  OnlineUIManager* ui = world().TryGet<OnlineUIManager>();
  if (!ui) return;
  MatchPhase phase = CurrentPhase();
  bool shown = phase == MatchPhase::FirstTurn || phase == MatchPhase::HandOver;
  if (!shown || myPlayerState == PlayerState::Idle) return;
  // The first turn message comes from the beginner (the current player); a hand-over from the
  // player after the one who placed (the current player).
  bool mine = phase == MatchPhase::FirstTurn ? currentPlayer == myPlayerState : currentPlayer != myPlayerState;
  const roomservice::Player& next = mine ? mLocalPlayer : mRemotePlayer;
  ui->ShowTapIfReadyScreen(next.nickname, mine);
  if (isOpponentAway || isReconnecting) ui->SetTapIfReadyEnabled(false);
}

// ---- the other player's connection -----------------------------------------------------------------

void OnlineGameManager::OnOpponentAway() {
  if (hasOpponentLeft || isLeaving) return;
  isOpponentAway = true;
  Log::Info("online: the other player's connection dropped; waiting for a rejoin");
  if (OnlineUIManager* ui = world().TryGet<OnlineUIManager>()) {
    ui->ShowConnectionNotice("ONLINE_OPPONENT_AWAY", mRemotePlayer.nickname);
  }
  // A turn message now would not reach the other player: the button waits for the rejoin.
  RefreshTapButton();
}

void OnlineGameManager::OnOpponentBack() {
  isOpponentAway = false;
  Log::Info("online: the other player is back");
  if (OnlineUIManager* ui = world().TryGet<OnlineUIManager>()) ui->HideConnectionNotice();
  if (roomservice::Player* live = Session().Client().FindPlayer(mRemotePlayer.actorNumber)) mRemotePlayer = *live;
  ReadReadinessFromRoom();
  RefreshTapButton();
}

void OnlineGameManager::OnOpponentGone(bool wasAway) {
  if (hasOpponentLeft || isLeaving) return;
  hasOpponentLeft = true;
  opponentWasAway = wasAway;
  isOpponentAway = false;
  Log::InfoF("online: the other player {}; the local player wins by forfeit",
             wasAway ? "did not come back in time" : "left the match");
  OnlineUIManager* ui = world().TryGet<OnlineUIManager>();
  if (ui) ui->HideConnectionNotice();
  ShowPlayersInRoom();
  // A game whose first turn is on offer counts as in progress: the next game has begun once both
  // asked for it, though nobody has moved yet.
  if (CurrentPhase() != MatchPhase::GameOver && myPlayerState != PlayerState::Idle) {
    // The game in progress goes to the local player, as if the other player's piece had fallen.
    wonByForfeit = true;
    currentPlayer = OtherOf(myPlayerState);
    gameState = GameState::Playing;
    LostGame();
  } else if (myPlayerState != PlayerState::Idle) {
    // The game was over already: the result text says why there is no rematch.
    StartCoroutine(SetWinnerText(lastLoser == myPlayerState ? OtherOf(myPlayerState) : myPlayerState));
  } else {
    // Before the first game: straight to the game-over screen with the notice.
    if (ui) {
      ui->SetGameOverScreenActie();
      ui->SetPlayerScreenInactive();
      ui->HiedTapIfReadyScreen();
      Localization& localization = world().Get<Localization>();
      ui->SetWinnerInfoText(localization.GetLocalizedString(
          TEXT_TABLE, OpponentGoneKey(), {{"playerNickname", WithoutBreaks(mRemotePlayer.nickname)}}));
    }
  }
  if (ui) ui->SetBtnRevengeActive(false);
}

const char* OnlineGameManager::OpponentGoneKey() const {
  return opponentWasAway ? "ONLINE_OPPONENT_DID_NOT_RETURN" : "ONLINE_OPPONENT_LEFT";
}

// ---- this device's connection ------------------------------------------------------------------------

void OnlineGameManager::StartReconnecting() {
  if (isReconnecting || isLeaving) return;
  int ttlMs = seatTtlMs;
  if (ttlMs == 0) {
    // The room gives no seat back: nothing to wait for.
    GiveUpMatch("ONLINE_CONNECTION_LOST");
    return;
  }
  if (ttlMs < 0) ttlMs = std::numeric_limits<int>::max() / 2;
  isReconnecting = true;
  rejoinDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ttlMs);
  isTochControlActive = false;
  Log::Info("online: the connection dropped; reconnecting to the match");
  if (OnlineUIManager* ui = world().TryGet<OnlineUIManager>()) ui->ShowConnectionNotice("ONLINE_RECONNECTING", "");
  RefreshTapButton();
  StartCoroutine(KeepRejoining());
}

Routine OnlineGameManager::KeepRejoining() {
  while (isReconnecting && !isLeaving) {
    co_await WaitForSecondsRealtime{REJOIN_RETRY_SECONDS};
    if (!isReconnecting || isLeaving) break;
    roomservice::RoomClient& client = Session().Client();
    // An attempt under way reports itself (joined, refused, or another disconnect), also past the
    // seat time: the room may have given the seat back just before it ran out, and giving up now
    // would drop a match that is rejoined.
    roomservice::ClientState state = client.State();
    if (state == roomservice::ClientState::ConnectingToGameServer ||
        state == roomservice::ClientState::ConnectedToGameServer || state == roomservice::ClientState::Joining) {
      continue;
    }
    if (std::chrono::steady_clock::now() > rejoinDeadline) {
      Log::Info("online: the room's time for a rejoin is over");
      GiveUpMatch("ONLINE_CONNECTION_LOST");
      break;
    }
    if (state == roomservice::ClientState::Disconnected && !client.ReconnectAndRejoin()) {
      Log::Error("online: a rejoin of the match could not be started");
      GiveUpMatch("ONLINE_CONNECTION_LOST");
      break;
    }
  }
}

void OnlineGameManager::OnJoinedRoom() {
  if (isReconnecting) OnRejoined();
}

void OnlineGameManager::OnRejoined() {
  isReconnecting = false;
  Log::Info("online: rejoined the match");
  if (OnlineUIManager* ui = world().TryGet<OnlineUIManager>()) ui->HideConnectionNotice();
  roomservice::RoomClient& client = Session().Client();
  roomservice::Player* remote = client.FindPlayer(mRemotePlayer.actorNumber);
  if (mRemotePlayer.actorNumber >= 0 && !remote) {
    // The other player left while this device was away.
    OnOpponentGone(false);
    return;
  }
  if (remote && remote->isInactive) {
    // Both dropped; the other one may still come back.
    OnOpponentAway();
    return;
  }
  ReadReadinessFromRoom();
  client.RaiseEvent(MATCH_STATE_REQUEST_EVENT_CODE, roomservice::Value(), roomservice::EventReceivers::Others,
                    roomservice::Delivery::Reliable);
  // This player's piece, if it is still in the air above the bin, is theirs to move again.
  if (CurrentPhase() == MatchPhase::PieceInPlay && currentPlayer == myPlayerState && !itemsInScene.empty()) {
    GameObject* newest = itemsInScene.back().item.Get();
    isTochControlActive = newest && !newest->IsDestroyed();
  }
  RefreshTapButton();
}

void OnlineGameManager::OnJoinRoomFailed(short returnCode, const std::string& message) {
  Log::InfoF("online: joining the room failed ({}): {}", returnCode, message);
  if (!isReconnecting) return;
  // The seat is gone (the time-to-live is over, or the room closed).
  GiveUpMatch("ONLINE_CONNECTION_LOST");
}

void OnlineGameManager::GiveUpMatch(const std::string& noticeKey) {
  if (isLeaving) return;
  isReconnecting = false;
  Localization& localization = world().Get<Localization>();
  Session().lobbyNotice = localization.GetLocalizedString(TEXT_TABLE, noticeKey);
  Log::Info("online: the match is over on this device: " + Session().lobbyNotice);
  GoToHome();
  ReturnToLobby();
}

// ---- leaving ---------------------------------------------------------------------------------------------

void OnlineGameManager::LeaveMatch() {
  if (isLeaving) return;
  Log::Info("online: the player leaves the match");
  GoToHome();
  ReturnToLobby();
}

void OnlineGameManager::ReturnToLobby() {
  if (isLeaving) return;
  isLeaving = true;
  isReconnecting = false;
  StopAllCoroutines();
  if (OnlineUIManager* ui = world().TryGet<OnlineUIManager>()) ui->HideConnectionNotice();
  roomservice::RoomClient& client = Session().Client();
  // Leaving for good: the other device learns at once that nobody comes back.
  if (client.InRoom() && client.LeaveRoom(false)) {
    world().RunAfter(LEAVE_WAIT_MS, *this, [this] {
      Log::Info("online: the room did not confirm the leave; going to the lobby");
      world().LoadScene(LOBBY_SCENE);
    });
    return;
  }
  // A rejoin still under way must not land the player back in the room from the lobby.
  roomservice::ClientState state = client.State();
  if (state != roomservice::ClientState::Disconnected && state != roomservice::ClientState::PeerCreated &&
      !client.IsConnectedAndReady()) {
    Session().Disconnect();
  }
  world().LoadScene(LOBBY_SCENE);
}

// ---- the match state message --------------------------------------------------------------------------

void OnlineGameManager::SendMatchState() {
  roomservice::ValueArray payload{
      roomservice::Value(static_cast<std::int32_t>(CurrentPhase())),
      roomservice::Value(static_cast<std::int32_t>(currentPlayer)),
      roomservice::Value(static_cast<std::int32_t>(player1Score)),
      roomservice::Value(static_cast<std::int32_t>(player2Score)),
      roomservice::Value(static_cast<std::int32_t>(lastLoser)),
      roomservice::Value(static_cast<std::int32_t>(pieceDraw.Taken())),
  };
  Session().Client().RaiseEvent(MATCH_STATE_EVENT_CODE, payload, roomservice::EventReceivers::Others,
                                roomservice::Delivery::Reliable);
  // After the match state, so that the returning device has taken the phase it applies to.
  SendTurnClockState();
}

void OnlineGameManager::AdoptMatchState(const roomservice::EventData& event) {
  if (isLeaving || hasOpponentLeft) return;
  static const roomservice::ValueArray none;
  const roomservice::ValueArray& values = event.content.IsArray() ? event.content.AsArray() : none;
  std::optional<std::int32_t> phaseValue = IntAt(values, 0);
  std::optional<std::int32_t> current = IntAt(values, 1);
  std::optional<std::int32_t> score1 = IntAt(values, 2);
  std::optional<std::int32_t> score2 = IntAt(values, 3);
  std::optional<std::int32_t> loser = IntAt(values, 4);
  if (!phaseValue || !current || !score1 || !score2 || !loser || *phaseValue < 0 || *phaseValue > 3 || *score1 < 0 ||
      *score2 < 0) {
    Log::ErrorF("online: a match state message with a malformed payload from player {} was ignored",
                event.senderActorNumber);
    return;
  }
  // The turns begun while this device was away: the pieces it creates and shows from here on are
  // the other device's.
  if (std::optional<std::int32_t> turnsBegun = IntAt(values, 5); turnsBegun && *turnsBegun >= 0) {
    pieceDraw.SetTaken(static_cast<std::uint64_t>(*turnsBegun));
  }
  MatchPhase theirs = static_cast<MatchPhase>(*phaseValue);
  MatchPhase mine = CurrentPhase();
  std::optional<PlayerState> theirCurrent = PlayerOf(*current);
  Log::InfoF("online: match state from the other device: phase {} here {}", *phaseValue, static_cast<int>(mine));
  OnlineUIManager* ui = world().TryGet<OnlineUIManager>();
  auto showCurrent = [&](PlayerState player) {
    currentPlayer = player;
    if (!ui) return;
    if (player == PlayerState::Player1) {
      ui->SetMasterPlayerActive();
      ui->SetOtherPlayerInactive();
    } else {
      ui->SetOtherPlayerActive();
      ui->SetMasterPlayerInactive();
    }
  };

  if (theirs == MatchPhase::GameOver) {
    if (mine != MatchPhase::GameOver) {
      std::optional<PlayerState> lost = PlayerOf(*loser);
      if (!lost) return;
      // The loss scores once more here: start from the other device's scores without it.
      player1Score = *score1;
      player2Score = *score2;
      if (OtherOf(*lost) == PlayerState::Player1) --player1Score;
      else --player2Score;
      currentPlayer = *lost;
      gameState = GameState::Playing;
      LostGame();
    }
  } else if (theirs == MatchPhase::FirstTurn) {
    if (mine == MatchPhase::GameOver) {
      // The next game began while this device was away (both had asked for it).
      StartNextGame();
    }
    // A first tap that was lost on the way may be given again.
    hasContineuNextPlayerClicked = false;
  } else if (theirCurrent) {
    if (mine == MatchPhase::FirstTurn) {
      // The first turn message of the game was lost on the way.
      if (ui) ui->HiedTapIfReadyScreen();
      isFirstTurn = false;
      showCurrent(*theirCurrent);
      if (theirs == MatchPhase::PieceInPlay) {
        StartOnlineGame();
      } else {
        gameState = GameState::Playing;
        OnItemPlaced(gameObject());
      }
    } else if (mine == MatchPhase::PieceInPlay && theirs == MatchPhase::HandOver) {
      // The other player's piece landed while this device was away.
      showCurrent(*theirCurrent);
      OnItemPlaced(gameObject());
    } else if (mine == MatchPhase::HandOver && theirs == MatchPhase::PieceInPlay && *theirCurrent != currentPlayer) {
      // The hand-over happened while this device was away.
      if (ui) ui->HiedTapIfReadyScreen();
      isHandOverPending = false;
      isTurnTimed = false;
      showCurrent(*theirCurrent);
      if (currentPlayer == myPlayerState) ContineuWithDelay();
    } else if (mine == MatchPhase::HandOver && theirs == MatchPhase::PieceInPlay && *theirCurrent == currentPlayer &&
               currentPlayer == myPlayerState) {
      // This device's piece came to rest while its connection was down: the other device still
      // waits for the placement, and only this device, the piece's owner, can report it.
      ReportOwnPlacementAgain();
    } else if (mine == MatchPhase::HandOver && theirs == MatchPhase::HandOver) {
      // A tap that was lost on the way may be given again.
      hasContineuNextPlayerClicked = false;
    }
  }
  player1Score = *score1;
  player2Score = *score2;
  ShowPlayerTexts();
  RefreshTapButton();
}

}  // namespace bq

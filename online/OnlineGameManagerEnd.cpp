// The end of an online game: the game-over screen with the result, the running scores and both
// readiness marks; the rematch, which starts once both players asked for it, with the other
// player beginning; and the way back to the lobby.

#include "engine/Log.h"
#include "engine/World.h"
#include "engine/platform/Localization.h"
#include "engine/ui/TextSprite.h"
#include "online/OnlineGameManager.h"
#include "online/OnlineUIManager.h"
#include "online/RoomSession.h"
#include "presentation/GameTexts.h"
#include "presentation/SoundManager.h"
#include "services/FBAManager.h"

namespace bq {
namespace {

constexpr const char* TEXT_TABLE = "UI";
constexpr const char* EXPLODE_TEMPLATE = "ItemExplodeAnim";

}  // namespace

void OnlineGameManager::EndGameByPiece(std::optional<PlayerState> loser) {
  // Both copies of a piece, the owner's remote call and a late top-zone check may all report the
  // same loss; only the first one while the game is played counts.
  if (gameState != GameState::Playing) return;
  // The device that saw the loss names the loser, so both devices give the point to the same
  // player even when a turn message crossed the report.
  if (loser && (*loser == PlayerState::Player1 || *loser == PlayerState::Player2)) currentPlayer = *loser;
  LostGame();
}

void OnlineGameManager::LostGameOnline(PlayerState _winner) {
  OnlineUIManager* ui = world().TryGet<OnlineUIManager>();
  if (ui) {
    ui->SetPlayer1GameOverScreenReady(false);
    ui->SetPlayer2GameOverScreenReady(false);
    ui->SetScoreToMasterPlayer(std::to_string(player1Score));
    ui->SetScoreToOtherPlayer(std::to_string(player2Score));
    ui->SetGameOverScreenActie();
    ui->SetPlayerScreenInactive();
    // A game ended by forfeit may end with a turn still on offer: nobody takes it any more.
    ui->HiedTapIfReadyScreen();
    // The rematch button works once per game (see RestartGameOnlineMode).
    ui->SetBtnRevengeInteractable(true);
  }
  if (SoundManager* sound = world().TryGet<SoundManager>()) {
    sound->PlaySFX(_winner == myPlayerState ? sound->tadaWinner : sound->descendLoose, true, 1.0f);
  }
  StartCoroutine(SetWinnerText(_winner));
  Session().playerReadyHashtable[PLAYER_READY_CUSTOM_PROPERTY_KEY] = false;
  PublishLocalProperties();
  isMasterPlayerReadyToPlay = false;
  isOtherPlayerReadyToPlay = false;
  isFirstRound = false;
  hasAskedForRematch = false;
  isHandOverPending = false;
  lastLoser = _winner == PlayerState::Player1 ? PlayerState::Player2 : PlayerState::Player1;
  // Named before the state moves on, so the event names the player who lost.
  FBAManager::Of(world()).LogEvent(FBAManager::ONLINEGAME_LOST_GAME, "player", GetPlayerwhersTurnItIs().nickname);
  gameState = GameState::GameOver;
  currentPlayer = PlayerState::Idle;
}

Routine OnlineGameManager::SetWinnerText(PlayerState _winner) {
  std::string resultText;
  std::string buttonText;
  bool won = _winner == myPlayerState;
  Localization& localization = world().Get<Localization>();
  const char* firstKey = won ? (wonByForfeit ? "ONLINE_WIN_BY_FORFEIT" : "YOU_WON") : "YOU_LOST";
  auto firstLine = localization.GetLocalizedStringAsync(TEXT_TABLE, firstKey);
  co_await WaitUntil{[&firstLine] { return firstLine->IsDone(); }};
  resultText += firstLine->Text();
  if (clockForfeiter != PlayerState::Idle) {
    // Why the game ended: the loser ran out of time three turns in a row.
    const std::string& name = clockForfeiter == myPlayerState ? mLocalPlayer.nickname : mRemotePlayer.nickname;
    resultText += "\n" + GameText(world(), "TURN_CLOCK_FORFEIT", {{"playerName", WithoutBreaks(name)}});
  }
  auto buttonLabel = localization.GetLocalizedStringAsync(TEXT_TABLE, won ? "DEFEAT_AGAIN" : "REVENGE");
  co_await WaitUntil{[&buttonLabel] { return buttonLabel->IsDone(); }};
  buttonText += buttonLabel->Text();
  resultText += "\n" + GameText(world(), "ONLINE_RESULT_SCORES",
                                {{"player1", WithoutBreaks(MasterPlayer().nickname)},
                                 {"player1Score", player1Score},
                                 {"player2", WithoutBreaks(OtherPlayer().nickname)},
                                 {"player2Score", player2Score}});
  if (hasOpponentLeft) {
    // Why there is no rematch: the other player is gone.
    resultText = localization.GetLocalizedString(TEXT_TABLE, OpponentGoneKey(),
                                                 {{"playerNickname", WithoutBreaks(mRemotePlayer.nickname)}}) +
                 "\n" + resultText;
  }
  if (OnlineUIManager* ui = world().TryGet<OnlineUIManager>()) {
    ui->SetWinnerInfoText(resultText);
    ui->SetBtnRevengeText(buttonText);
  }
}

void OnlineGameManager::RestartGameOnlineMode() {
  // One request per game: every press would otherwise flip the first turn again, and the two
  // devices agree on who begins only when each flipped it once.
  if (hasAskedForRematch || hasOpponentLeft || isLeaving || gameState != GameState::GameOver) return;
  hasAskedForRematch = true;
  if (OnlineUIManager* ui = world().TryGet<OnlineUIManager>()) ui->SetBtnRevengeInteractable(false);
  ResetToZeroOnlineMode(false);
  Session().playerReadyHashtable[PLAYER_READY_CUSTOM_PROPERTY_KEY] = true;
  PublishLocalProperties();
}

void OnlineGameManager::ResetToZeroOnlineMode(bool _resetPlayerScore) {
  RoomSession& session = Session();
  // Only this device's pieces are listed; each device clears its own, seen on both.
  for (const ItemStruct& entry : itemsInScene) {
    GameObject* piece = entry.item.Get();
    if (!piece || piece->IsDestroyed()) continue;
    Vec3 position = piece->transform().position();
    session.Instantiate(EXPLODE_TEMPLATE, {position.x, position.y, position.z}, 0);
    session.Destroy(*piece);
  }
  itemsInScene = {};
  if (_resetPlayerScore) player1Score = player2Score = 0;
  StopAllCoroutines();
  isFirstTurn = true;
  hasContineuNextPlayerClicked = false;
  isOwnPlacementSettling = false;
  heldTurnMessage.reset();
  Session().firstTurnByMasterPlayer = !Session().firstTurnByMasterPlayer;
  if (OnlineUIManager* ui = world().TryGet<OnlineUIManager>()) ui->HiedTapIfReadyScreen();
}

void OnlineGameManager::GotoLobby() {
  // One press is enough, with or without a connection: the room is left for good when there is
  // one, and the lobby then deals with the connection itself.
  GoToHome();
  ReturnToLobby();
}

}  // namespace bq

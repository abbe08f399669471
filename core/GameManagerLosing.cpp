// Losing, scoring, restart, revive and going home. A game ends when a piece enters the loss zone
// while it is being played: the player whose turn it is loses, the other scores.
#include "core/GameManager.h"
#include "core/MatchAds.h"
#include "core/MatchEvents.h"
#include "core/TurnClock.h"

#include "engine/Log.h"
#include "engine/World.h"

namespace bq {
namespace {

PlayerState Other(PlayerState player) {
  return player == PlayerState::Player1 ? PlayerState::Player2 : PlayerState::Player1;
}

}  // namespace

void GameManager::LostGame() {
  // A loss is counted once, however many pieces reach the loss zone. A two-player loss moves
  // on to GameOver at once, so a second report finds GameOver, not Lost: it must not score again.
  if (gameState == GameState::Lost || gameState == GameState::GameOver) return;
  isTochControlActive = false;
  gameState = GameState::Lost;
  if (TurnClock* clock = Clock()) clock->Stop();
  PlayerState loser = currentPlayer;
  PlayerState winner = Other(loser);
  IncreasePlayersScore(winner);
  for (RoutineHandle handle : playGamesCoroutines) {
    if (handle.IsValid()) StopCoroutine(handle);
  }
  // The music pauses; the screens of local play show the game-over screen of the mode.
  MatchEvents::GameLost(world(), gameMode, loser, player1Score, player2Score);
  switch (gameMode) {
    case GameMode::OnePlayer: OnePlayerLostGame(); break;
    case GameMode::TwoPlayer: TwoPlayerLostGame(); break;
    case GameMode::Online: LostGameOnline(winner); break;
    case GameMode::Idle: break;
  }
}

void GameManager::IncreasePlayersScore(PlayerState _player) {
  if (_player == PlayerState::Player1) {
    ++player1Score;
  } else if (_player == PlayerState::Player2) {
    ++player2Score;
  } else {
    return;
  }
  // The sound cheers (or mourns the computer's win) and the plates show the new score.
  MatchEvents::ScoresChanged(world(), gameMode, _player, player1Score, player2Score);
}

void GameManager::OnePlayerLostGame() {
  if (!itemsInScene.empty()) {
    if (GameObject* newest = itemsInScene.back().item.Get()) world().Destroy(*newest);
  }
}

void GameManager::TwoPlayerLostGame() {
  gameState = GameState::GameOver;
  if (!itemsInScene.empty()) {
    if (GameObject* newest = itemsInScene.back().item.Get()) world().Destroy(*newest);
  }
  currentPlayer = PlayerState::Idle;
}

void GameManager::ClearBin() {
  for (const ItemStruct& entry : itemsInScene) {
    GameObject* piece = entry.item.Get();
    if (!piece || piece->IsDestroyed()) continue;
    if (GameObject* effect = itemExplodeAnim.Get()) {
      world().Instantiate(*effect, piece->transform().position(), 0);
    }
    world().Destroy(*piece);
  }
  itemsInScene = {};
}

void GameManager::ResetToZeroOnePlayer(bool _resetPlayerScore) {
  ClearBin();
  if (_resetPlayerScore) player1Score = player2Score = 0;
  // Also ends a banner wait still running; the rating request ends on the reset's report.
  StopAllCoroutines();
  MatchEvents::ScoresReset(world(), GameMode::OnePlayer, player1Score, player2Score);
}

void GameManager::ResetToZeroTwoPlayer(bool _resetPlayerScore) {
  ClearBin();
  if (_resetPlayerScore) player1Score = player2Score = 0;
  StopAllCoroutines();
  MatchEvents::ScoresReset(world(), GameMode::TwoPlayer, player1Score, player2Score);
}

void GameManager::Restart() {
  world().RunAfter(500, *this, [this] { StartGame(); });
}

void GameManager::Revive() {
  world().RunAfter(500, *this, [this] { StartGame(); });
}

void GameManager::RestartGameOnePlayerWithSupport() {
  // Before the ads layer is up there is no rewarded ad and the press does nothing.
  if (MatchAds* ads = world().TryGet<MatchAds>()) ads->ShowRewardedAd();
}

void GameManager::RestartGameOnePlayer() {
  gameState = GameState::GameOver;
  currentPlayer = PlayerState::Idle;
  MatchEvents::GameRestarting(world(), GameMode::OnePlayer);
  ResetToZeroOnePlayer(false);
  Restart();
}

void GameManager::ReviveGameOnePlayer() {
  gameState = GameState::Revive;
  MatchEvents::GameRestarting(world(), GameMode::OnePlayer);
  Revive();
}

void GameManager::RestartGameTwoPlayer() {
  MatchEvents::GameRestarting(world(), GameMode::TwoPlayer);
  ResetToZeroTwoPlayer(false);
  Restart();
}

void GameManager::GoToHome() {
  gameState = GameState::GameOver;
  if (TurnClock* clock = Clock()) {
    clock->Stop();
    clock->rulesOn = false;
  }
  if (gameMode == GameMode::OnePlayer) ResetToZeroOnePlayer(true);
  if (gameMode == GameMode::TwoPlayer) ResetToZeroTwoPlayer(true);
  // The music goes on; the screens of local play close the match's screens and show home.
  MatchEvents::WentHome(world(), gameMode);
  currentPlayer = PlayerState::Idle;
  gameMode = GameMode::Idle;
  isTochControlActive = false;
}

void GameManager::PlayOnline() {
  gameMode = GameMode::Online;
  world().LoadScene("OnlineLobby");
}

void GameManager::LostGameOnline(PlayerState /*_winner*/) {}

}  // namespace bq

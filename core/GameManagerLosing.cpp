// Losing, scoring, restart, revive and going home. A game ends when a piece enters the loss zone
// while it is being played: the player whose turn it is loses, the other scores.
#include "core/GameManager.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "presentation/SoundManager.h"
#include "presentation/UiManager.h"
#include "services/AdManager.h"

namespace bq {
namespace {

PlayerState Other(PlayerState player) { return player == PlayerState::Player1 ? PlayerState::Player2 : PlayerState::Player1; }

}  // namespace

void GameManager::LostGame() {
  // A loss is counted once, however many pieces reach the loss zone. A two-player loss moves
  // on to GameOver at once, so a second report finds GameOver, not Lost: it must not score again.
  if (gameState == GameState::Lost || gameState == GameState::GameOver) return;
  isTochControlActive = false;
  gameState = GameState::Lost;
  if (SoundManager* sound = SoundManager::Instance.Get()) sound->PauseBackgroundMusic();
  PlayerState winner = Other(currentPlayer);
  IncreasePlayersScore(winner);
  for (RoutineHandle handle : playGamesCoroutines) {
    if (handle.IsValid()) StopCoroutine(handle);
  }
  switch (gameMode) {
    case GameMode::OnePlayer:
      OnePlayerLostGame();
      break;
    case GameMode::TwoPlayer:
      TwoPlayerLostGame();
      break;
    case GameMode::Online:
      LostGameOnline(winner);
      break;
    case GameMode::Idle:
      break;
  }
}

void GameManager::IncreasePlayersScore(PlayerState _player) {
  SoundManager* sound = SoundManager::Instance.Get();
  UiManager* ui = UiManager::Instance.Get();
  if (_player == PlayerState::Player1) {
    ++player1Score;
    if (gameMode == GameMode::Online) return;
    if (sound) sound->PlaySFX(sound->tadaWinner, true, 1.0f);
    if (ui) {
      ui->SetPlayer1Text("Player1:");
      ui->SetPlayer1Score(std::to_string(player1Score));
    }
  } else if (_player == PlayerState::Player2) {
    ++player2Score;
    if (gameMode == GameMode::TwoPlayer) {
      if (sound) sound->PlaySFX(sound->tadaWinner, true, 1.0f);
      if (ui) {
        ui->SetPlayer2Text("Player2");
        ui->SetPlayer2Score(std::to_string(player2Score));
      }
    } else if (gameMode == GameMode::OnePlayer) {
      if (sound) sound->PlaySFX(sound->descendLoose, true, 1.0f);
      // The computer's plate counts its wins like the player's, on to any revive.
      if (ui) {
        ui->SetPlayer2Text("Computer");
        ui->SetPlayer2Score(std::to_string(player2Score));
      }
    }
  }
}

void GameManager::OnePlayerLostGame() {
  if (!itemsInScene.empty()) {
    if (GameObject* newest = itemsInScene.back().item.Get()) world().Destroy(*newest);
  }
  UiManager& ui = *UiManager::Instance;
  ui.SetOnePlayerWinnerInfoText(currentPlayer, player1Score, player2Score);
  ui.ClosePlayScreen();
  ui.OpenOnePlayerGameOverScreen();
}

void GameManager::TwoPlayerLostGame() {
  gameState = GameState::GameOver;
  if (!itemsInScene.empty()) {
    if (GameObject* newest = itemsInScene.back().item.Get()) world().Destroy(*newest);
  }
  UiManager& ui = *UiManager::Instance;
  ui.SetTwoPlayerWinnerInfoText(currentPlayer, player1Score, player2Score);
  ui.ClosePlayScreen();
  ui.OpenTwoPlayerGameOverScreen();
  ui.HiedTapIfReadyScreen();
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
  // Also ends a banner wait or a rating request still running.
  StopAllCoroutines();
  UiManager& ui = *UiManager::Instance;
  ui.DisableBtnTapIfReady(false);
  ui.SetPlayer1Text("Player1");
  ui.SetPlayer2Text("Computer");
  ui.SetPlayer1Score(std::to_string(player1Score));
  ui.SetPlayer2Score(std::to_string(player2Score));
  ui.HiedTapIfReadyScreen();
}

void GameManager::ResetToZeroTwoPlayer(bool _resetPlayerScore) {
  ClearBin();
  if (_resetPlayerScore) player1Score = player2Score = 0;
  StopAllCoroutines();
  UiManager& ui = *UiManager::Instance;
  ui.SetPlayer1Text("Player1");
  ui.SetPlayer2Text("Player2");
  ui.SetPlayer1Score(std::to_string(player1Score));
  ui.SetPlayer2Score(std::to_string(player2Score));
  ui.HiedTapIfReadyScreen();
}

void GameManager::Restart() {
  world().RunAfter(500, *this, [this] { StartGame(); });
}

void GameManager::Revive() {
  world().RunAfter(500, *this, [this] { StartGame(); });
}

void GameManager::RestartGameOnePlayerWithSupport() {
  // Before the ads layer is up there is no rewarded-ad holder and the press does nothing. The
  // holder is published by the layer's thread: read it only after the acquire of IsInitialized.
  AdManager* ads = AdManager::Instance.Get();
  if (ads && ads->IsInitialized() && ads->reward) ads->reward->ShowAd();
}

void GameManager::RestartGameOnePlayer() {
  gameState = GameState::GameOver;
  currentPlayer = PlayerState::Idle;
  UiManager& ui = *UiManager::Instance;
  ui.CloseOnePlayerGameOverScreen();
  ui.OpenPlayScreen();
  ResetToZeroOnePlayer(false);
  Restart();
}

void GameManager::ReviveGameOnePlayer() {
  gameState = GameState::Revive;
  UiManager& ui = *UiManager::Instance;
  ui.CloseOnePlayerGameOverScreen();
  ui.OpenPlayScreen();
  Revive();
}

void GameManager::RestartGameTwoPlayer() {
  UiManager& ui = *UiManager::Instance;
  ui.CloseTwoPlayerGameOverScreen();
  ui.OpenPlayScreen();
  ResetToZeroTwoPlayer(false);
  Restart();
}

void GameManager::GoToHome() {
  gameState = GameState::GameOver;
  if (SoundManager* sound = SoundManager::Instance.Get()) sound->ResumeBackgroundMusic();
  UiManager* ui = UiManager::Instance.Get();
  if (gameMode == GameMode::OnePlayer && ui) {
    ui->CloseOnePlayerGameOverScreen();
    ResetToZeroOnePlayer(true);
  }
  if (gameMode == GameMode::TwoPlayer && ui) {
    ui->CloseTwoPlayerGameOverScreen();
    ResetToZeroTwoPlayer(true);
  }
  if ((gameMode == GameMode::OnePlayer || gameMode == GameMode::TwoPlayer) && ui) {
    ui->ClosePlayScreen();
    ui->OpenHomeScreen();
  }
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

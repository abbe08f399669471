// The turn clock in the match: a turn's clock runs from the hand-over of the piece to its player
// until the piece is let go; when it runs out first, the held piece drops where it is, and the
// third miss in a row forfeits the game (core/TurnClock.h). The online match decides and tells
// the other device in its own file (OnlineGameManagerClock.cpp).
#include "core/GameManager.h"
#include "core/MatchEvents.h"
#include "core/MatchPiece.h"
#include "core/TurnClock.h"

#include "engine/Log.h"
#include "engine/World.h"

namespace bq {

TurnClock* GameManager::Clock() const { return world().TryGet<TurnClock>(); }

void GameManager::SetUpTurnClock(GameMode mode) {
  TurnClock* clock = Clock();
  if (clock == nullptr) return;
  clock->Stop();
  clock->ResetMisses();
  clock->decides = true;
  clock->rulesOn = mode == GameMode::Online || (mode == GameMode::TwoPlayer && TurnClock::IsOnForLocalMatches(world()));
}

bool GameManager::NewestPieceLetGo() const {
  if (itemsInScene.empty()) return true;
  GameObject* piece = itemsInScene.back().item.Get();
  if (piece == nullptr || piece->IsDestroyed()) return true;
  auto* matchPiece = piece->GetComponent<MatchPiece>();
  return matchPiece == nullptr || matchPiece->IsLetGo();
}

void GameManager::WatchTurnClock() {
  TurnClock* clock = Clock();
  if (clock != nullptr && clock->IsRunning() && NewestPieceLetGo()) clock->LetGoInTime();
}

void GameManager::TurnClockRanOut(PlayerState player) {
  TurnClock* clock = Clock();
  if (clock == nullptr || gameState != GameState::Playing || player != currentPlayer) return;
  // Let go in the very frame the time ran out: in time.
  if (NewestPieceLetGo()) {
    clock->SetMissesInARow(player, 0);
    return;
  }
  MissTurn(player, clock->CountMiss(player));
}

void GameManager::MissTurn(PlayerState player, std::int32_t missesInARow) {
  Log::InfoF("turn clock: {} ran out of time ({} in a row)", ToString(player), missesInARow);
  if (player == currentPlayer && !itemsInScene.empty()) {
    if (GameObject* piece = itemsInScene.back().item.Get(); piece && !piece->IsDestroyed()) {
      // Touch control off first: the finger that may still be down no longer moves the piece.
      isTochControlActive = false;
      if (auto* matchPiece = piece->GetComponent<MatchPiece>()) matchPiece->DropWhereItIs();
    }
  }
  MatchEvents::TurnMissed(world(), gameMode, player, missesInARow);
  if (missesInARow >= TurnClock::MISSES_TO_FORFEIT) ForfeitGame(player);
}

void GameManager::ForfeitGame(PlayerState loser) {
  if (gameState != GameState::Playing || (loser != PlayerState::Player1 && loser != PlayerState::Player2)) return;
  Log::InfoF("turn clock: {} forfeits the game", ToString(loser));
  currentPlayer = loser;
  LostGame();
}

}  // namespace bq

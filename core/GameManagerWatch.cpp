// What the match controller watches in the pieces while a game is played: pieces that left the
// screen.
#include <vector>

#include "core/GameManager.h"
#include "core/MatchPiece.h"
#include "core/PieceWatch.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/graphics/Camera.h"

namespace bq {

void GameManager::Update() {
  LosePiecesThatLeftTheScreen();
  WatchTurnClock();
}

void GameManager::LosePiecesThatLeftTheScreen() {
  if (gameState != GameState::Playing || AItestRun) return;
  Camera* camera = Camera::Main(world());
  if (camera == nullptr) return;
  for (const ItemStruct& entry : itemsInScene) {
    GameObject* piece = entry.item.Get();
    if (piece == nullptr || piece->IsDestroyed() || !HasLeftTheScreen(*piece, *camera)) continue;
    auto* matchPiece = piece->GetComponent<MatchPiece>();
    if (matchPiece == nullptr) continue;
    // One piece is enough: the game is over (or, online, the owner's device decides it).
    matchPiece->FellOutOfBin();
    return;
  }
}

}  // namespace bq

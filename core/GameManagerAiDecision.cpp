// The computer's continue decision in one-player mode: after the human's piece has been placed,
// the computer waits while the pieces come to rest, reporting that it is thinking when that takes
// long (the screens show it on the hand-over screen, its button unresponsive); it takes its turn
// once the whole pile is at rest, or after the wait's bound (or 600 scans) whatever the pile does.

#include "core/GameManager.h"
#include "core/MatchEvents.h"
#include "core/PieceWatch.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/physics/Rigidbody2D.h"

namespace bq {
namespace {

constexpr std::int32_t SCANS = 600;
// Below this many scans left, each awake piece shows the first thinking text (from the 81st scan).
constexpr std::int32_t THINKING_BELOW = 520;
// Below this many, awake pieces are stopped and put to sleep by force (from the 151st scan).
constexpr std::int32_t FORCED_SLEEP_BELOW = 450;
constexpr double SCAN_INTERVAL_SECONDS = 0.01;

}  // namespace

Routine GameManager::AIdecisonForTakeNexTurnOrNot() {
  // Nothing is shown up front: the hand-over screen has nothing to offer the human here, and
  // shown at once it would only flash up before the computer moves. The thinking texts show it
  // when the pile keeps moving for a while.
  Settling settling;
  std::int32_t steps = SCANS;
  while (true) {
    if (steps <= 0) {
      ContineuNextPlayer();
      co_return;
    }
    --steps;
    for (const ItemStruct& entry : itemsInScene) {
      GameObject* piece = entry.item.Get();
      if (piece == nullptr || piece->IsDestroyed()) continue;
      auto* body = piece->GetComponent<Rigidbody2D>();
      if (body == nullptr || !body->IsAwake()) continue;
      if (steps < THINKING_BELOW) {
        MatchEvents::ComputerThinking(world(), ComputerThought::Thinking, steps);
        if (steps < FORCED_SLEEP_BELOW) {
          body->SetVelocity({0, 0});
          body->SetAngularVelocity(0);
          body->Sleep();
          MatchEvents::ComputerThinking(world(), ComputerThought::HardDecision, steps);
        }
      }
    }
    if (gameState == GameState::Lost) co_return;
    co_await WaitForSeconds{SCAN_INTERVAL_SECONDS};
    // A loss during the wait normally stops this routine from outside; should it still be running,
    // the turn must not go on into a lost game.
    if (gameState == GameState::Lost) co_return;
    // The computer moves once the whole pile is at rest (or the wait's bound has passed), so a
    // piece of the human's still teetering is the human's loss.
    if (settling.Advance(IsPileAtRest(itemsInScene), world().time.deltaTime)) {
      ContineuNextPlayer();
      co_return;
    }
  }
}

}  // namespace bq

// The master client does not wait on the other device for ever. The turn clock and the timed
// hand-over only work when the other device does what it is told: takes the turn it was handed,
// says when its player has the piece in hand, drops and places the piece its clock ran out on. A
// device that stays silent (a broken or modified client) would hold the match where it is. So
// the master gives the other device TurnClock::TURN_SECONDS for each such step, counted only
// while both connections are whole, and then takes the step itself, as the other device would
// have: the turn message (of a game's first turn too), the turn's clock, the hand-over after a
// placement. An untaken turn is
// then missed on the master's clock like any other, and three in a row forfeit the game.
#include "core/TurnClock.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "online/OnlineGameManager.h"

namespace bq {

OnlineGameManager::OwedStep OnlineGameManager::OwedByOtherDevice() const {
  if (!isMaster) return OwedStep::None;
  if (IsFirstTapOffered()) {
    // Nobody tapped the game's first turn in time and the other player begins: the other device
    // was told to take it.
    return handOverRanOut && currentPlayer != myPlayerState ? OwedStep::TakeTurn : OwedStep::None;
  }
  if (gameState != GameState::Playing || isFirstTurn) return OwedStep::None;
  if (isHandOverPending) {
    // This device's piece was placed and nobody tapped the hand-over in time: the other device
    // was told to take the turn.
    bool otherMovesNext = currentPlayer == myPlayerState;
    return handOverRanOut && otherMovesNext ? OwedStep::TakeTurn : OwedStep::None;
  }
  if (currentPlayer == myPlayerState) return OwedStep::None;
  const TurnClock* clock = Clock();
  if (clock == nullptr) return OwedStep::None;
  if (!isTurnTimed) return OwedStep::Ready;
  return clock->IsRunning() ? OwedStep::None : OwedStep::Placement;
}

void OnlineGameManager::WatchOwedStep(bool held) {
  OwedStep step = OwedByOtherDevice();
  if (step != owedStep) {
    owedStep = step;
    owedSecondsLeft = TurnClock::TURN_SECONDS;
  }
  if (step == OwedStep::None || held) return;
  owedSecondsLeft -= world().time.deltaTime;
  if (owedSecondsLeft > 0) return;
  // Once per step: should the step not take effect, it is taken again only after as long a wait.
  owedSecondsLeft = TurnClock::TURN_SECONDS;
  TakeOwedStep(step);
}

void OnlineGameManager::TakeOwedStep(OwedStep step) {
  switch (step) {
    case OwedStep::TakeTurn:
      Log::Info("online: the other device did not take the turn it was handed; the turn message goes from here");
      // Sent as this device's own tap would be: the turn passes to the other player on both.
      ContineuNextPlayer();
      break;
    case OwedStep::Ready:
      Log::InfoF("online: no ready came from the other device; {}'s turn is timed from here", ToString(currentPlayer));
      RunTurnClock(currentPlayer, TurnClock::TURN_SECONDS);
      break;
    case OwedStep::Placement:
      Log::InfoF("online: the other device did not place {}'s piece; the hand-over is offered from here",
                 ToString(currentPlayer));
      // As when the other player's placement arrives (no piece of this device's is passed).
      OnItemPlaced(gameObject());
      break;
    case OwedStep::None: break;
  }
}

}  // namespace bq

/*
 * Passes what happens in a match on to the subscribed listeners. Each static reporter wraps one
 * listener hook and its arguments in a lambda and hands it to Report, which finds the world's
 * MatchEvents and runs the lambda on the listeners still alive. This happens within the reporter's
 * own call, so the hooks have finished before the match takes its next step. A report made before
 * Of has created the system is lost, not kept for later subscribers.
 */
#include "core/MatchEvents.h"

#include <algorithm>

#include "engine/World.h"

namespace bq {

MatchEvents& MatchEvents::Of(World& world) {
  if (MatchEvents* events = world.TryGet<MatchEvents>()) return *events;
  return world.AddSystem(std::make_unique<MatchEvents>());
}

void MatchEvents::Subscribe(Ref<MatchListener> listener) {
  // Report skips dead listeners but leaves them in the list; they are removed here, at the next
  // subscription.
  std::erase_if(listeners_, [](const Ref<MatchListener>& held) { return held.Get() == nullptr; });
  if (listener.Get() == nullptr) return;
  // A second entry would make the listener hear each report twice.
  if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) return;
  listeners_.push_back(std::move(listener));
}

// A listener added during a report first hears the one after it. If a hook reports in turn, that
// inner report reaches its listeners before the outer one goes on.
template <class Hook>
void MatchEvents::Report(World& world, Hook hook) {
  MatchEvents* events = world.TryGet<MatchEvents>();
  if (events == nullptr) return;
  // A listener may subscribe another while it hears a report: walk a copy of the list.
  const std::vector<Ref<MatchListener>> listeners = events->listeners_;
  for (const Ref<MatchListener>& listener : listeners) {
    // Get is asked at the listener's turn, so one destroyed by an earlier hook is skipped.
    if (MatchListener* target = listener.Get()) hook(*target);
  }
}

void MatchEvents::HomeStarted(World& world) {
  Report(world, [](MatchListener& listener) { listener.OnHomeStarted(); });
}

void MatchEvents::LanguageSetUp(World& world, int dropdownPosition) {
  Report(world, [=](MatchListener& listener) { listener.OnLanguageSetUp(dropdownPosition); });
}

void MatchEvents::RatingDue(World& world) {
  Report(world, [](MatchListener& listener) { listener.OnRatingDue(); });
}

void MatchEvents::MatchPrepared(World& world, GameMode mode) {
  Report(world, [=](MatchListener& listener) { listener.OnMatchPrepared(mode); });
}

void MatchEvents::GameStarted(World& world) {
  Report(world, [](MatchListener& listener) { listener.OnGameStarted(); });
}

void MatchEvents::PieceComing(World& world) {
  Report(world, [](MatchListener& listener) { listener.OnPieceComing(); });
}

void MatchEvents::TurnHandedOver(World& world, PlayerState player) {
  Report(world, [=](MatchListener& listener) { listener.OnTurnHandedOver(player); });
}

void MatchEvents::PiecePlaced(World& world, GameMode mode, PlayerState player) {
  Report(world, [=](MatchListener& listener) { listener.OnPiecePlaced(mode, player); });
}

void MatchEvents::NextTurnOffered(World& world, PlayerState player) {
  Report(world, [=](MatchListener& listener) { listener.OnNextTurnOffered(player); });
}

void MatchEvents::NextTurnTaken(World& world, GameMode mode) {
  Report(world, [=](MatchListener& listener) { listener.OnNextTurnTaken(mode); });
}

void MatchEvents::ScoresChanged(World& world, GameMode mode, PlayerState scorer, std::int32_t player1Score,
                                std::int32_t player2Score) {
  Report(world, [=](MatchListener& listener) { listener.OnScoresChanged(mode, scorer, player1Score, player2Score); });
}

// With scores of 2 and 1 and Player1 losing, LostGame first sends ScoresChanged with 2 and 2, then
// this with the same scores.
void MatchEvents::GameLost(World& world, GameMode mode, PlayerState loser, std::int32_t player1Score,
                           std::int32_t player2Score) {
  Report(world, [=](MatchListener& listener) { listener.OnGameLost(mode, loser, player1Score, player2Score); });
}

void MatchEvents::ScoresReset(World& world, GameMode mode, std::int32_t player1Score, std::int32_t player2Score) {
  Report(world, [=](MatchListener& listener) { listener.OnScoresReset(mode, player1Score, player2Score); });
}

void MatchEvents::GameRestarting(World& world, GameMode mode) {
  Report(world, [=](MatchListener& listener) { listener.OnGameRestarting(mode); });
}

// GoToHome reports before it sets the mode to Idle, so listeners get the mode being left.
void MatchEvents::WentHome(World& world, GameMode mode) {
  Report(world, [=](MatchListener& listener) { listener.OnWentHome(mode); });
}

// Capturing by reference holds because Report runs the hook before it returns.
void MatchEvents::PieceAppeared(World& world, GameObject& piece) {
  Report(world, [&piece](MatchListener& listener) { listener.OnPieceAppeared(piece); });
}

// Sent per awake piece and scan, so scansLeft can repeat: at 449 an awake piece causes both a
// Thinking and a HardDecision report.
void MatchEvents::ComputerThinking(World& world, ComputerThought thought, std::int32_t scansLeft) {
  Report(world, [=](MatchListener& listener) { listener.OnComputerThinking(thought, scansLeft); });
}

void MatchEvents::MatchPaused(World& world) {
  Report(world, [](MatchListener& listener) { listener.OnMatchPaused(); });
}

void MatchEvents::MatchResumed(World& world) {
  Report(world, [](MatchListener& listener) { listener.OnMatchResumed(); });
}

// Sent instead of MatchResumed, once time runs again and before the restart or the way home
// reports.
void MatchEvents::PausedMatchLeft(World& world) {
  Report(world, [](MatchListener& listener) { listener.OnPausedMatchLeft(); });
}

void MatchEvents::TurnMissed(World& world, GameMode mode, PlayerState player, std::int32_t missesInARow) {
  Report(world, [=](MatchListener& listener) { listener.OnTurnMissed(mode, player, missesInARow); });
}

}  // namespace bq

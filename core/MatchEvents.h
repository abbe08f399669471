#pragma once
// MatchEvents: what a match reports to those who show or record it. core/ and the pieces report
// here; the sound, the screens, ads and analytics live in folders above core and subscribe with
// a MatchListener, so the match never includes them. It is a system of the world the match runs
// in: a test's world has its own, and nothing global is left to reset between tests.
#include <cstdint>
#include <vector>

#include "core/MatchTypes.h"
#include "engine/EngineSystem.h"
#include "engine/Ref.h"

namespace bq {

class GameObject;
class World;

// How far the computer's wait for a resting pile has gone (see OnComputerThinking).
enum class ComputerThought { Thinking, HardDecision };

// A subscriber's hooks; each does nothing unless the listener overrides it. The match reports
// what it has decided; it asks nothing back, so a world with no screens or sound plays the same.
class MatchListener {
 public:
  // ---- the home scene and the match's start ----
  // The home scene's match controller has started (music, analytics and the banner begin).
  virtual void OnHomeStarted() {}
  // The start-up has chosen its language; dropdownPosition is the language's place among the
  // language choices, or -1 for a code they do not offer.
  virtual void OnLanguageSetUp(int /*dropdownPosition*/) {}
  // This is the third start of the game: the time to ask for a rating.
  virtual void OnRatingDue() {}
  // A local match of `mode` (one or two players) is set up from the home screen.
  virtual void OnMatchPrepared(GameMode /*mode*/) {}
  // A game begins: the first, or a new one after a restart or a revive.
  virtual void OnGameStarted() {}

  // ---- the turn loop ----
  // A piece of local play is on its way to the spawn point.
  virtual void OnPieceComing() {}
  // A new piece has entered the play (its first frame in the scene).
  virtual void OnPieceAppeared(GameObject& /*piece*/) {}
  // The turn has been handed to `player`.
  virtual void OnTurnHandedOver(PlayerState /*player*/) {}
  // The piece of `player` (the one on turn) has touched the pile: it counts as placed.
  virtual void OnPiecePlaced(GameMode /*mode*/, PlayerState /*player*/) {}
  // The pile rests after `player`'s piece: the next player may take the turn when ready.
  virtual void OnNextTurnOffered(PlayerState /*player*/) {}
  // The next player has taken the turn; its piece comes shortly.
  virtual void OnNextTurnTaken(GameMode /*mode*/) {}
  // The computer is still waiting for the pile to rest before its turn; scansLeft counts down to
  // the moment it decides anyway. HardDecision: it has begun to stop moving pieces by force.
  virtual void OnComputerThinking(ComputerThought /*thought*/, std::int32_t /*scansLeft*/) {}
  // The local match was paused, resumed where it stood, or left from the pause (for a restart or
  // the way home).
  virtual void OnMatchPaused() {}
  virtual void OnMatchResumed() {}
  virtual void OnPausedMatchLeft() {}
  // The turn clock ran out before `player` let the piece go: the piece was dropped where it was.
  // missesInARow counts this miss; at TurnClock::MISSES_TO_FORFEIT the player forfeits the game
  // (the loss is reported next, as any other).
  virtual void OnTurnMissed(GameMode /*mode*/, PlayerState /*player*/, std::int32_t /*missesInARow*/) {}

  // ---- the end of a game ----
  // `scorer` has won a game; the scores are the new ones.
  virtual void OnScoresChanged(GameMode /*mode*/, PlayerState /*scorer*/, std::int32_t /*player1Score*/,
                               std::int32_t /*player2Score*/) {}
  // The game was lost by `loser` (the player on turn when a piece fell out); after the scores.
  virtual void OnGameLost(GameMode /*mode*/, PlayerState /*loser*/, std::int32_t /*player1Score*/,
                          std::int32_t /*player2Score*/) {}
  // The bin was cleared for a new game or for the way home, and the scores shown again (zero
  // when they were reset). `mode` is the kind of match the scores are of.
  virtual void OnScoresReset(GameMode /*mode*/, std::int32_t /*player1Score*/, std::int32_t /*player2Score*/) {}
  // After a game over of `mode`, a new game (a restart or a revive) is about to begin.
  virtual void OnGameRestarting(GameMode /*mode*/) {}
  // The match of `mode` was left for the home screen.
  virtual void OnWentHome(GameMode /*mode*/) {}

 protected:
  ~MatchListener() = default;
};

class MatchEvents : public EngineSystem {
 public:
  // The world's match events, created with its first listener.
  static MatchEvents& Of(World& world);

  // The listener hears every report until its object is destroyed (it is held by Ref).
  // Subscribing it again changes nothing.
  void Subscribe(Ref<MatchListener> listener);

  // Reports to the world's listeners; a world nobody listens to has no MatchEvents, and the
  // report goes nowhere.
  static void HomeStarted(World& world);
  static void LanguageSetUp(World& world, int dropdownPosition);
  static void RatingDue(World& world);
  static void MatchPrepared(World& world, GameMode mode);
  static void GameStarted(World& world);
  static void PieceComing(World& world);
  static void PieceAppeared(World& world, GameObject& piece);
  static void TurnHandedOver(World& world, PlayerState player);
  static void PiecePlaced(World& world, GameMode mode, PlayerState player);
  static void NextTurnOffered(World& world, PlayerState player);
  static void NextTurnTaken(World& world, GameMode mode);
  static void ComputerThinking(World& world, ComputerThought thought, std::int32_t scansLeft);
  static void MatchPaused(World& world);
  static void MatchResumed(World& world);
  static void PausedMatchLeft(World& world);
  static void TurnMissed(World& world, GameMode mode, PlayerState player, std::int32_t missesInARow);
  static void ScoresChanged(World& world, GameMode mode, PlayerState scorer, std::int32_t player1Score,
                            std::int32_t player2Score);
  static void GameLost(World& world, GameMode mode, PlayerState loser, std::int32_t player1Score,
                       std::int32_t player2Score);
  static void ScoresReset(World& world, GameMode mode, std::int32_t player1Score, std::int32_t player2Score);
  static void GameRestarting(World& world, GameMode mode);
  static void WentHome(World& world, GameMode mode);

 private:
  // Calls hook on each live listener of the world's MatchEvents, if it has any.
  template <class Hook>
  static void Report(World& world, Hook hook);

  std::vector<Ref<MatchListener>> listeners_;
};

}  // namespace bq

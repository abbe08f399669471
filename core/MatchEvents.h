#pragma once
// MatchEvents: what a match reports to those who show or record it. core/ and the pieces report
// here; the sound, the screens, ads and analytics live in folders above core and subscribe with
// a MatchListener, so the match never includes them. It is a system of the world the match runs
// in: a test's world has its own, and nothing global is left to reset between tests.
#include <cstdint>
#include <vector>

#include "engine/EngineSystem.h"
#include "engine/Ref.h"

namespace bq {

class GameObject;
class World;

// How far the computer's wait for a resting pile has gone (see OnComputerThinking).
enum class ComputerThought { Thinking, HardDecision };

// A subscriber's hooks; each does nothing unless the listener overrides it.
class MatchListener {
 public:
  // A new piece has entered the play (its first frame in the scene).
  virtual void OnPieceAppeared(GameObject& /*piece*/) {}
  // The computer is still waiting for the pile to rest before its turn; scansLeft counts down to
  // the moment it decides anyway. HardDecision: it has begun to stop moving pieces by force.
  virtual void OnComputerThinking(ComputerThought /*thought*/, std::int32_t /*scansLeft*/) {}
  // The local match was paused, resumed where it stood, or left from the pause (for a restart or
  // the way home).
  virtual void OnMatchPaused() {}
  virtual void OnMatchResumed() {}
  virtual void OnPausedMatchLeft() {}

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
  static void PieceAppeared(World& world, GameObject& piece);
  static void ComputerThinking(World& world, ComputerThought thought, std::int32_t scansLeft);
  static void MatchPaused(World& world);
  static void MatchResumed(World& world);
  static void PausedMatchLeft(World& world);

 private:
  // Calls hook on each live listener of the world's MatchEvents, if it has any.
  template <class Hook>
  static void Report(World& world, Hook hook);

  std::vector<Ref<MatchListener>> listeners_;
};

}  // namespace bq

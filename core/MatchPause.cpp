#include "core/MatchPause.h"

#include <nlohmann/json.hpp>

#include "core/GameManager.h"
#include "core/MatchEvents.h"
#include "core/MatchOpponent.h"
#include "engine/World.h"

namespace bq {

void MatchPause::Awake() {
  if (!ClaimSingleInstance(*this)) return;
  RegisterOperation("PauseGame", [this] { PauseGame(); });
  RegisterOperation("ResumeGame", [this] { ResumeGame(); });
  RegisterOperation("RestartFromPause", [this] { RestartFromPause(); });
  RegisterOperation("HomeFromPause", [this] { HomeFromPause(); });
}

void MatchPause::OnDestroy() {
  // A scene load while paused must not leave the next scene frozen.
  if (paused_) LetGo();
}

void MatchPause::OnApplicationFocus(bool focused) {
  if (!focused) PauseGame();
}

bool MatchPause::CanPause() const {
  GameManager* match = world().TryGet<GameManager>();
  if (paused_ || match == nullptr) return false;
  if (match->gameMode != GameMode::OnePlayer && match->gameMode != GameMode::TwoPlayer) return false;
  // After a one-player loss the game-over screen is up: there is nothing left to pause.
  return match->gameState != GameState::Lost;
}

void MatchPause::PauseGame() {
  if (!CanPause()) return;
  GameManager& match = world().Get<GameManager>();
  World& scene = world();
  paused_ = true;
  timeScaleBefore_ = scene.time.timeScale;
  fixedDeltaTimeBefore_ = scene.time.fixedDeltaTime;
  scene.time.timeScale = 0;

  held_.clear();
  held_.emplace_back(&match);
  // The computer's turn runs as routines of its own component (MatchOpponent): held with the match.
  for (Component* component : scene.FindObjectsOfType<Component>()) {
    if (dynamic_cast<MatchOpponent*>(component) != nullptr) held_.emplace_back(component);
  }
  for (const Ref<Component>& owner : held_) {
    if (Component* component = owner.Get()) scene.Hold(*component);
  }

  touchControlBefore_ = match.IsTochControlActive();
  match.SetTochControlActive(false);
  MatchEvents::MatchPaused(scene);
}

void MatchPause::LetGo() {
  World& scene = world();
  scene.time.timeScale = timeScaleBefore_;
  // The computer scales the physics step with the time scale while it plays; the step it had
  // before the pause comes back with the time scale.
  scene.time.fixedDeltaTime = fixedDeltaTimeBefore_;
  for (const Ref<Component>& owner : held_) {
    if (Component* component = owner.Get()) scene.Unhold(*component);
  }
  held_.clear();
  paused_ = false;
}

void MatchPause::ResumeGame() {
  if (!paused_) return;
  LetGo();
  if (GameManager* match = world().TryGet<GameManager>()) match->SetTochControlActive(touchControlBefore_);
  MatchEvents::MatchResumed(world());
}

void MatchPause::DropScheduledSteps(GameManager& match) {
  // The next piece (200 ms after a hand-over) or a restart's new game (500 ms) would otherwise
  // come into the new game as a second piece, or onto the home screen.
  world().CancelDelayedTasksOf(match);
}

GameManager* MatchPause::LeavePausedGame() {
  if (!paused_) return nullptr;
  LetGo();
  MatchEvents::PausedMatchLeft(world());
  GameManager* match = world().TryGet<GameManager>();
  if (match) DropScheduledSteps(*match);
  return match;
}

void MatchPause::RestartFromPause() {
  GameManager* match = LeavePausedGame();
  if (match == nullptr) return;
  if (match->gameMode == GameMode::OnePlayer) {
    match->RestartGameOnePlayer();
  } else if (match->gameMode == GameMode::TwoPlayer) {
    // As after a loss: the loss zone is inert until the new game, and the first player begins.
    match->gameState = GameState::GameOver;
    match->currentPlayer = PlayerState::Idle;
    match->SetTochControlActive(false);
    match->RestartGameTwoPlayer();
  }
}

void MatchPause::HomeFromPause() {
  GameManager* match = LeavePausedGame();
  if (match == nullptr) return;
  // Going home resumes the music that the pause held.
  match->GoToHome();
}

void MatchPause::Dump(nlohmann::json& out) const {
  if (world().services().Is(*this)) out["paused"] = paused_;
}

}  // namespace bq

/*
 * Counts down one player's turn and keeps each player's run of misses. Run starts a turn and
 * Update shortens it by the frame's time; at zero a deciding clock stops itself and reports to the
 * GameManager. The miss is not counted in that step: CountMiss does it when called. The two-player
 * switch is separate and lives in the settings store.
 */
#include "core/TurnClock.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/GameManager.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/platform/Settings.h"

namespace bq {

bool TurnClock::IsOnForLocalMatches(World& world) {
  Settings* settings = world.TryGet<Settings>();
  return settings != nullptr && settings->GetInt(LOCAL_SETTING_KEY, 0) == 1;
}

void TurnClock::SetOnForLocalMatches(World& world, bool on) {
  Settings* settings = world.TryGet<Settings>();
  if (settings == nullptr) return;
  settings->SetInt(LOCAL_SETTING_KEY, on ? 1 : 0);
  if (auto saved = settings->Save(); !saved)
    Log::ErrorF("settings: the turn clock switch was not saved: {}", saved.ErrorMessage());
}

// Idle would land in Player1's slot, so the public methods turn it away before they index.
std::size_t TurnClock::IndexOf(PlayerState player) { return player == PlayerState::Player2 ? 1 : 0; }

std::int32_t TurnClock::MissesInARow(PlayerState player) const {
  if (player != PlayerState::Player1 && player != PlayerState::Player2) return 0;
  return misses_[IndexOf(player)];
}

void TurnClock::Run(PlayerState player, double seconds) {
  if (player != PlayerState::Player1 && player != PlayerState::Player2) return;
  player_ = player;
  // A time from another device may lie out of range: 25 becomes 20, and -1 becomes 0, which a
  // deciding clock that is not held reports at its next Update.
  secondsLeft_ = std::clamp(seconds, 0.0, TURN_SECONDS);
  running_ = true;
}

void TurnClock::LetGoInTime() {
  // Once the clock has run out or been stopped, a late release must not wipe the run of misses.
  if (!running_) return;
  running_ = false;
  misses_[IndexOf(player_)] = 0;
}

std::int32_t TurnClock::CountMiss(PlayerState player) {
  running_ = false;
  secondsLeft_ = 0;
  if (player != PlayerState::Player1 && player != PlayerState::Player2) return 0;
  // Returns the count with this miss included, so the third miss in a row gives 3, equal to
  // MISSES_TO_FORFEIT; the comparison is left to the caller.
  return ++misses_[IndexOf(player)];
}

void TurnClock::SetMissesInARow(PlayerState player, std::int32_t misses) {
  if (player != PlayerState::Player1 && player != PlayerState::Player2) return;
  misses_[IndexOf(player)] = std::max<std::int32_t>(0, misses);
}

void TurnClock::Stop() { running_ = false; }

void TurnClock::ResetMisses() { misses_ = {}; }

void TurnClock::Awake() { ClaimSingleInstance(*this); }

void TurnClock::Update() {
  if (!running_ || held_) return;
  secondsLeft_ = std::max(0.0, secondsLeft_ - world().time.deltaTime);
  // A clock that does not decide shows zero until the deciding device's word comes.
  if (secondsLeft_ > 0 || !decides) return;
  // Cleared before the call, so that a new turn the match starts from inside it with Run is not
  // switched off afterwards, and one run-out is reported once.
  running_ = false;
  if (GameManager* match = world().TryGet<GameManager>()) match->TurnClockRanOut(player_);
}

void TurnClock::Dump(nlohmann::json& out) const {
  if (!world().services().Is(*this) || !rulesOn) return;
  out["turnClock"] = {{"running", running_},         {"held", held_},
                      {"secondsLeft", secondsLeft_}, {"player", ToString(player_)},
                      {"player1Misses", misses_[0]}, {"player2Misses", misses_[1]}};
}

}  // namespace bq

/*
 * Gives the match's enumerations fixed texts, used for instance in the turn clock's dump; each
 * function returns a string literal, so callers never free it.
 */
#include "core/MatchTypes.h"

namespace bq {

const char* ToString(GameState state) {
  switch (state) {
    case GameState::Prepare: return "Prepare";
    case GameState::Playing: return "Playing";
    case GameState::Lost: return "Lost";
    case GameState::Revive: return "Revive";
    case GameState::GameOver: return "GameOver";
    case GameState::FinishState: return "FinishState";
  }
  // Reached only by a value outside the enumeration, such as a cast number; without a default
  // case, compilers can warn about a forgotten enumerator.
  return "?";
}

const char* ToString(PlayerState state) {
  switch (state) {
    case PlayerState::Idle: return "Idle";
    case PlayerState::Player1: return "Player1";
    case PlayerState::Player2: return "Player2";
  }
  return "?";
}

const char* ToString(GameMode mode) {
  switch (mode) {
    case GameMode::Idle: return "Idle";
    case GameMode::OnePlayer: return "OnePlayer";
    case GameMode::TwoPlayer: return "TwoPlayer";
    case GameMode::Online: return "Online";
  }
  return "?";
}

}  // namespace bq

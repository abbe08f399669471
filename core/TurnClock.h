#pragma once
// TurnClock: the clock of a turn. Once a piece is handed to its player, the player has
// TURN_SECONDS to let it go; when the time runs out first, the turn is missed: the match drops
// the held piece where it is, and a player who misses MISSES_TO_FORFEIT turns in a row forfeits
// the game. A turn counts as missed only when the clock ran out before the piece was let go.
//
// Online every turn has the clock, and the room's master client decides: its clock runs out and
// tells the other device, whose clock only shows the time the master sent (it never runs out by
// itself, and no device reads the other's wall clock). Two players on one device play with it
// when the player has switched it on (settings store key LOCAL_SETTING_KEY, off by default).
//
// It counts the match's scaled game time, so a paused match stops the clock too, and a
// headless run is as fast as ever. It lives beside the match controller and is found as the
// world's TurnClock; the match starts, stops and holds it, and the HUD reads it. Main thread only.
#include <array>
#include <cstdint>

#include "core/MatchTypes.h"
#include "engine/Component.h"

namespace bq {

class World;

class TurnClock : public ComponentOf<TurnClock> {
 public:
  static constexpr double TURN_SECONDS = 20.0;
  static constexpr std::int32_t MISSES_TO_FORFEIT = 3;
  // The HUD warns in the last seconds.
  static constexpr double WARNING_SECONDS = 5.0;
  static constexpr const char* LOCAL_SETTING_KEY = "TurnClockTwoPlayers";

  // Whether two players on one device play with the clock (the stored switch).
  static bool IsOnForLocalMatches(World& world);
  static void SetOnForLocalMatches(World& world, bool on);

  // The rules are on for the match being played (set when the match begins).
  bool rulesOn = false;
  // This device's clock decides when a turn runs out (locally always; online the master client).
  bool decides = true;

  bool IsRunning() const { return running_; }
  bool IsHeld() const { return held_; }
  double SecondsLeft() const { return secondsLeft_; }
  PlayerState Player() const { return player_; }
  std::int32_t MissesInARow(PlayerState player) const;

  // `player`'s turn clock runs with `seconds` left: a new turn (TURN_SECONDS), or the time the
  // deciding device sent.
  void Run(PlayerState player, double seconds);
  // The turn is over without a miss (the piece was let go in time): the player's run of missed
  // turns ends.
  void LetGoInTime();
  // The clock ran out for `player` (the deciding device says so): one more miss in a row, which
  // is returned.
  std::int32_t CountMiss(PlayerState player);
  // The deciding device's count of `player`'s misses in a row.
  void SetMissesInARow(PlayerState player, std::int32_t misses);
  // No turn is timed (a game is over, the way home); the misses stay until ResetMisses.
  void Stop();
  // A new game: nobody has missed a turn.
  void ResetMisses();
  // Held, the clock keeps the time it has left (a connection is down).
  void Hold(bool held) { held_ = held; }

  void Awake() override;
  void Update() override;
  void Dump(nlohmann::json& out) const override;

 private:
  static std::size_t IndexOf(PlayerState player);

  bool running_ = false;
  bool held_ = false;
  double secondsLeft_ = 0;
  PlayerState player_ = PlayerState::Idle;
  std::array<std::int32_t, 2> misses_{};
};

}  // namespace bq

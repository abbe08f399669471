#pragma once
// TurnClockView: the turn clock in the HUD. While a turn is timed (core/TurnClock.h) its badge
// shows the whole seconds left, in red for the last TurnClock::WARNING_SECONDS; when the time
// runs out it says so for a moment. On the local game-over screen a line says when the game was
// lost by forfeit (the online screens write their own result). It only shows: it reads the
// world's TurnClock every frame and hears the misses through MatchEvents. Main thread only.
#include <string>

#include "core/MatchEvents.h"
#include "engine/Component.h"
#include "engine/Ref.h"

namespace bq {

class Text;
class UiImage;

class TurnClockView : public ComponentOf<TurnClockView>, public MatchListener {
 public:
  static constexpr double TIME_UP_SECONDS = 1.6;

  // Set by the scene.
  Ref<GameObject> badge;
  Ref<UiImage> badgeFill;
  Ref<Text> secondsLabel;
  // Optional: the line under a local game's result.
  Ref<Text> forfeitLabel;

  void Awake() override;
  void LateUpdate() override;
  void Dump(nlohmann::json& out) const override;

  void OnTurnMissed(GameMode mode, PlayerState player, std::int32_t missesInARow) override;
  void OnGameStarted() override;
  void OnGameRestarting(GameMode mode) override;
  void OnWentHome(GameMode mode) override;

 private:
  void ShowForfeit(const std::string& text);

  // Seconds the "time's up" notice still stands.
  double timeUpLeft_ = 0;
};

}  // namespace bq

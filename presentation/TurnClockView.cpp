/*
 * Keeps the turn badge and the forfeit line up to date. LateUpdate looks up the clock and the
 * match anew every frame and derives the badge from them, while the match events only set the
 * notice's remaining time and the forfeit text. The two paths meet in timeUpLeft_, which a missed
 * turn fills and LateUpdate runs down.
 */
#include "presentation/TurnClockView.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "core/GameManager.h"
#include "core/TurnClock.h"
#include "engine/World.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiImage.h"
#include "presentation/GameTexts.h"

namespace bq {
namespace {

const Color CALM_FILL = Color::Rgb(0xff, 0xff, 0xff, 0xe6);
const Color CALM_TEXT = Color::Rgb(0x2b, 0x2d, 0x42);
const Color WARNING_FILL = Color::Rgb(0xd6, 0x28, 0x28, 0xf0);
const Color WARNING_TEXT = Color::White();

const char* FixedName(PlayerState player) { return player == PlayerState::Player2 ? "Player 2" : "Player 1"; }

}  // namespace

void TurnClockView::Awake() { MatchEvents::Of(world()).Subscribe(Ref<MatchListener>(this)); }

void TurnClockView::LateUpdate() {
  TurnClock* clock = world().TryGet<TurnClock>();
  GameManager* match = world().TryGet<GameManager>();
  // Unscaled time lets the notice run out at its usual pace even when game time is slowed or
  // stopped. At 60 frames a second its 1.6 seconds last about 96 frames.
  timeUpLeft_ = std::max(0.0, timeUpLeft_ - world().time.unscaledDeltaTime);
  bool timed = clock && clock->rulesOn && match && match->gameState == GameState::Playing;
  bool counting = timed && clock->IsRunning();
  // A running clock wins over the notice: if the next turn starts within the 1.6 seconds, the
  // badge goes back to counting.
  bool timeUp = timed && timeUpLeft_ > 0 && !counting;
  if (GameObject* shown = badge.Get()) shown->SetActive(counting || timeUp);
  // Past this line the clock is not null, because both flags require it; the reads below rely on
  // that.
  if (!counting && !timeUp) return;
  // Whole seconds, rounded up: "1" until the very end, never a "0" while the piece is still held.
  int seconds = counting ? static_cast<int>(std::ceil(clock->SecondsLeft())) : 0;
  bool warning = timeUp || clock->SecondsLeft() <= TurnClock::WARNING_SECONDS;
  if (Text* label = secondsLabel.Get()) {
    label->SetText(timeUp ? GameText(world(), "TURN_CLOCK_TIME_UP")
                          : GameText(world(), "TURN_CLOCK_SECONDS", {{"seconds", seconds}}));
    label->color = warning ? WARNING_TEXT : CALM_TEXT;
  }
  if (UiImage* fill = badgeFill.Get()) fill->color = warning ? WARNING_FILL : CALM_FILL;
}

void TurnClockView::OnTurnMissed(GameMode mode, PlayerState player, std::int32_t missesInARow) {
  // Set before the mode is tested, so the notice can appear in every mode.
  timeUpLeft_ = TIME_UP_SECONDS;
  if (mode != GameMode::TwoPlayer || missesInARow < TurnClock::MISSES_TO_FORFEIT) return;
  ShowForfeit(GameText(world(), "TURN_CLOCK_FORFEIT",
                       {{"playerName", ShownPlayerName(world(), NameUse::Winner, FixedName(player))}}));
}

void TurnClockView::ShowForfeit(const std::string& text) {
  Text* label = forfeitLabel.Get();
  if (label == nullptr) return;
  label->SetText(text);
  // An empty text hides the line, which is how the other handlers clear it.
  label->gameObject().SetActive(!text.empty());
}

void TurnClockView::OnGameStarted() {
  timeUpLeft_ = 0;
  ShowForfeit("");
}

void TurnClockView::OnGameRestarting(GameMode /*mode*/) { ShowForfeit(""); }

void TurnClockView::OnWentHome(GameMode /*mode*/) {
  timeUpLeft_ = 0;
  ShowForfeit("");
}

// The text comes from the label, which LateUpdate leaves alone while the badge is hidden, so it
// may be an old one when "shown" is false. The warning is judged by the label's colour.
void TurnClockView::Dump(nlohmann::json& out) const {
  TurnClock* clock = world().TryGet<TurnClock>();
  if (clock == nullptr || !clock->rulesOn) return;
  const GameObject* shown = badge.Get();
  const Text* label = secondsLabel.Get();
  const Text* forfeit = forfeitLabel.Get();
  out["turnClockHud"] = {{"shown", shown != nullptr && shown->activeSelf()},
                         {"text", label ? label->text() : std::string()},
                         {"warning", label != nullptr && label->color == WARNING_TEXT},
                         {"forfeit", forfeit != nullptr && forfeit->gameObject().activeSelf() ? forfeit->text() : ""}};
}

}  // namespace bq

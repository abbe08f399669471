#pragma once
// The turn clock's HUD badge and, for local play, its line on the two-player game-over panel and
// its switch on the settings screen (presentation/TurnClockView.h, TurnClockSwitch.h). The clock
// itself lives beside the match controller (core/TurnClock.h).
namespace bq {

class GameObject;
class Transform;
class World;

// Adds the turn clock beside `match` (the match controller's object) and its badge to `hud`
// (the play screen); `gameOverPanel` (may be null) gets the line that names a forfeit.
void BuildTurnClockHud(World& world, GameObject& match, Transform& hud, GameObject* gameOverPanel);

// The settings row with the switch of the local turn clock, at `y` on `panel`.
void BuildTurnClockSwitch(World& world, GameObject& panel, float y);

}  // namespace bq

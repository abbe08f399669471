#pragma once
// The turn clock's HUD badge and, for local play, its line on the two-player game-over panel and
// its switch on the settings screen (presentation/TurnClockView.h, TurnClockSwitch.h). The clock
// itself lives beside the match controller (core/TurnClock.h).
namespace bq {

class GameObject;
class Toggle;
class Transform;
class World;

// Adds the turn clock beside `match` (the match controller's object) and its badge to `hud`
// (the play screen); `gameOverPanel` (may be null) gets the line that names a forfeit.
void BuildTurnClockHud(World& world, GameObject& match, Transform& hud, GameObject* gameOverPanel);

// Makes `toggle` (a switch on the settings `panel`) the one of the local turn clock.
void AddTurnClockSwitch(GameObject& panel, Toggle& toggle);

}  // namespace bq

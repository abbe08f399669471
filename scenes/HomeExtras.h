#pragma once
// The home scene's additions around the match: the camera rig with its manager, the screen-wide
// loss floor, the ray step that keeps fast pieces from passing through the loss zone, the garden
// decorations a player can arrange on the home screen (their places kept across starts), the
// butterfly fluttering beside the bin, and screenshot sharing with its button on the home screen.
namespace bq {

class World;
struct HomeWorld;

// Call after the screens exist (the world's UiManager holds the home screen).
void BuildHomeExtras(World& world, const HomeWorld& home);

}  // namespace bq

#pragma once
namespace bq {
class World;
// Adds the game's scenes by build index: 0 home, 1 "OnlineLobby", 2 the online match.
void RegisterScenes(World& world);
}  // namespace bq

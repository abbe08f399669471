#pragma once
// The screens of local play (home, play with the HUD, tap-if-ready, both game-over screens,
// settings, credits, both how-to-play screens) under one canvas, wired to the match controller
// and filled into the screens controller UiManager.
namespace bq {

class World;
class GameManager;
class UiManager;
class GameObject;

struct HomeScreens {
  UiManager* ui = nullptr;
  GameObject* canvas = nullptr;
};

HomeScreens BuildHomeScreens(World& world, GameManager& match);

}  // namespace bq

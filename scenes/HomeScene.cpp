#include "scenes/HomeScene.h"

#include "core/GameManager.h"
#include "engine/World.h"
#include "engine/platform/AudioSource.h"
#include "presentation/SoundManager.h"
#include "presentation/UiManager.h"
#include "scenes/HomeScreens.h"
#include "scenes/HomeWorld.h"
#include "scenes/SoundBank.h"

namespace bq {

void BuildKeptObjects(World& world) {
  GameObject& soundObject = world.CreateObject("SoundManager");
  // Effects on source 0, music on source 1.
  soundObject.AddComponent<AudioSource>();
  soundObject.AddComponent<AudioSource>().SetVolume(0.6f);
  SoundManager& sound = soundObject.AddComponent<SoundManager>();
  FillSoundManager(sound);
}

void BuildHomeScene(World& world) {
  BuildKeptObjects(world);
  HomeWorld home = BuildHomeWorld(world);

  GameObject& controller = world.CreateObject("GameManager");
  GameManager& match = controller.AddComponent<GameManager>();
  match.itemList = home.catalogue;
  if (home.spawnPoint) match.itemInPath.push_back(Ref<GameObject>(home.spawnPoint));
  match.itemExplodeAnim = Ref<GameObject>(home.explodeTemplate);
  match.appearEffect = Ref<GameObject>(home.appearEffect);
  match.aiPlayer = Ref<GameObject>(home.aiTemplate);

  BuildHomeScreens(world, match);
}

}  // namespace bq

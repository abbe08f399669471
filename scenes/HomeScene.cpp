/*
 * Assembles the local-play scene in a World: the kept objects first, then the home world, the
 * match controller, the screens, the joke overlay, the extras and the piece shelf. BuildHomeWorld
 * returns the references that wire the controller, and later builders use what earlier ones made,
 * so the order of calls matters. BuildKeptObjects can also be called on its own.
 */
#include "scenes/HomeScene.h"

#include "core/GameManager.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/graphics/Graphics.h"
#include "engine/platform/AudioSource.h"
#include "engine/platform/Paths.h"
#include "presentation/DropGuide.h"
#include "presentation/Joker.h"
#include "presentation/MainThread.h"
#include "presentation/PieceComingEffect.h"
#include "presentation/SoundManager.h"
#include "presentation/UiManager.h"
#include "scenes/HomeExtras.h"
#include "scenes/HomeScreens.h"
#include "scenes/HomeWorld.h"
#include "scenes/PieceShelf.h"
#include "scenes/SoundBank.h"
#include "services/AdManager.h"
#include "services/RatingRequest.h"

namespace bq {

void BuildKeptObjects(World& world) {
  GameObject& soundObject = world.CreateObject("SoundManager");
  // Effects on source 0, music on source 1.
  soundObject.AddComponent<AudioSource>();
  soundObject.AddComponent<AudioSource>().SetVolume(0.6f);
  SoundManager& sound = soundObject.AddComponent<SoundManager>();
  SoundBank::Of(world).FillSoundManager(sound);
  world.CreateObject("AdManager").AddComponent<AdManager>();
}

namespace {

// The joke presenter with its overlay, voice source and sting; the jokes come from the data.
void BuildJoker(World& world) {
  GameObject& object = world.CreateObject("Joker");
  auto& voice = object.AddComponent<AudioSource>();
  Joker& joker = object.AddComponent<Joker>();
  joker.audioSource = Ref<AudioSource>(&voice);
  joker.badumz = SoundBank::Of(world).Clip("badumz");
  auto jokes = Joker::LoadJokes(GameDataFolder() / "jokes.json");
  if (jokes) {
    joker.jokes = std::move(jokes.Value());
  } else {
    // A failed load is only logged: joker.jokes stays as constructed and the overlay is still
    // built.
    Log::Error(jokes.ErrorMessage());
  }
  Joker::OverlayLook look;
  // Without a Graphics in the world the look keeps its default sprites and border.
  if (auto* graphics = world.TryGet<Graphics>()) {
    look.panel = graphics->Sprites().Get("art/ui/panel.png");
    look.panelBorder = 56;
    look.closeIcon = graphics->Sprites().Get("art/ui/icon-close.png");
  }
  Joker::BuildOverlay(world, nullptr, joker, look);
}

}  // namespace

void BuildHomeScene(World& world) {
  BuildKeptObjects(world);
  world.CreateObject("MainThread").AddComponent<MainThread>();
  HomeWorld home = BuildHomeWorld(world);

  GameObject& controller = world.CreateObject("GameManager");
  GameManager& match = controller.AddComponent<GameManager>();
  match.itemList = home.catalogue;
  // The spawn point is optional; without one, nothing is added to itemInPath here.
  if (home.spawnPoint) match.itemInPath.push_back(Ref<GameObject>(home.spawnPoint));
  match.itemExplodeAnim = Ref<GameObject>(home.explodeTemplate);
  match.aiPlayer = Ref<GameObject>(home.aiTemplate);
  // The sparkle plays as each piece comes; the rating dialog is asked for beside the match.
  if (home.appearEffect) home.appearEffect->AddComponent<PieceComingEffect>();
  controller.AddComponent<RatingRequest>();
  // One player: where the held piece would land.
  world.CreateObject("DropGuide").AddComponent<DropGuide>();

  // Needs match.aiPlayer set: the computer level choice copies that reference while the screens
  // are built.
  BuildHomeScreens(world, match);
  BuildJoker(world);
  // Comes after the screens: sharing finds the home screen through the UiManager, and without it
  // logs an error and adds no share button.
  BuildHomeExtras(world, home);
  BuildPieceShelf(world, home.catalogue);
}

}  // namespace bq

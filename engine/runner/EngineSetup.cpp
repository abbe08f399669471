/*
 * Builds the engine's systems inside a world one at a time, each constructed while those before it
 * are already there. That order is a dependency: the window placement is read out of the Settings
 * added first. One headless flag reaches graphics and audio and decides whether gamepads are
 * started here.
 */
#include "engine/runner/EngineSetup.h"

#include "engine/World.h"
#include "engine/graphics/Input.h"
#include "engine/graphics/WindowPlacement.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/AudioSystem.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Settings.h"
#include "engine/ui/UiNavigation.h"
#include "engine/ui/UiSystem.h"

namespace bq {

void AddEngineSystems(World& world, const EngineOptions& options) {
  world.AddSystem(std::make_unique<Settings>(options.paths.settingsDir));
  world.AddSystem(std::make_unique<PathSystem>(options.paths));
  world.AddSystem(std::make_unique<Localization>(options.paths.gameDataDir / "locales", options.startLocale));
  Input& input = world.AddSystem(std::make_unique<Input>(world));
  // A player at a window may pick up a pad at any time; headless runs start pads when a script
  // plugs one in.
  if (!options.headless) input.EnableGamepads();
  GraphicsOptions graphics = options.graphics;
  graphics.headless = options.headless;
  // The stored placement is used only for a windowed run whose caller set none.
  if (!graphics.headless && !graphics.placement) graphics.placement = LoadWindowPlacement(world.Get<Settings>());
  world.AddSystem(std::make_unique<Graphics>(world, graphics));
  world.AddSystem(std::make_unique<UiSystem>(world));
  world.AddSystem(std::make_unique<UiNavigation>(world));
  world.AddSystem(std::make_unique<PhysicsWorld>(world));
  world.AddSystem(std::make_unique<AudioSystem>(world, AudioOptions{options.headless}));
}

// Settings, user data and cache sit under root, so tests given different roots do not share them.
Paths TestPaths(const std::string& root) {
  Paths paths;
  paths.gameDataDir = GameDataFolder();
  paths.settingsDir = std::filesystem::path(root) / "settings";
  paths.userDataDir = std::filesystem::path(root) / "data";
  paths.cacheDir = std::filesystem::path(root) / "cache";
  return paths;
}

}  // namespace bq

#pragma once
// Adds every engine system to a world, in the order the frame needs them: the settings store,
// the run's folders, localization, input (before the UI toolkit, which reads its pointer
// events), graphics, the UI toolkit and its keyboard and pad navigation, physics and audio. Used by the program and by
// tests.
#include <cstdint>
#include <string>

#include "engine/graphics/Graphics.h"
#include "engine/platform/Paths.h"

namespace bq {

class World;

struct EngineOptions {
  bool headless = true;
  Paths paths;
  GraphicsOptions graphics;
  std::string startLocale;  // empty: the system language, else "en"
};

void AddEngineSystems(World& world, const EngineOptions& options);

// Paths for a test: every folder inside `root` (created on demand), the game's data as built.
Paths TestPaths(const std::string& root);

}  // namespace bq

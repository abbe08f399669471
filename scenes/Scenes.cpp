#include "scenes/Scenes.h"

#include "engine/World.h"
#include "scenes/HomeScene.h"

namespace bq {

void RegisterScenes(World& world) {
  world.AddScene({"Home", BuildHomeScene});
}

}  // namespace bq

/*
 * Ties each scene name to its builder function; the order of the calls sets the build indices.
 */
#include "scenes/Scenes.h"

#include "engine/World.h"
#include "scenes/HomeScene.h"
#include "scenes/LobbyScene.h"
#include "scenes/OnlineMatchScene.h"

namespace bq {

void RegisterScenes(World& world) {
  world.AddScene({"Home", BuildHomeScene});
  world.AddScene({"OnlineLobby", BuildLobbyScene});
  world.AddScene({"OnlineMatch", BuildOnlineMatchScene});
}

}  // namespace bq

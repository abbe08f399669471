#include "pieces/SelfDestroyer.h"

#include "core/GameManager.h"
#include "engine/GameObject.h"
#include "engine/World.h"

namespace bq {

void SelfDestroyer::Start() {
  GameManager* manager = world().TryGet<GameManager>();
  currentGamemode = manager ? manager->gameMode : GameMode::Idle;
}

void SelfDestroyer::Update() {
  if (destroyRequested || transform().position().y >= FALL_OUT_HEIGHT) return;
  destroyRequested = true;
  if (currentGamemode == GameMode::Online && networkedDestroy) {
    networkedDestroy(gameObject());
  } else {
    world().Destroy(gameObject());
  }
}

}  // namespace bq

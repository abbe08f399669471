#include "pieces/SelfDestroyer.h"

#include "core/GameManager.h"
#include "engine/GameObject.h"
#include "engine/World.h"

namespace bq {

NetworkedDestroy& NetworkedDestroy::Of(World& world) {
  if (NetworkedDestroy* hook = world.TryGet<NetworkedDestroy>()) return *hook;
  return world.AddSystem(std::make_unique<NetworkedDestroy>());
}

void NetworkedDestroy::Set(std::function<void(GameObject&)> destroy, std::weak_ptr<LifeToken> life) {
  destroy_ = std::move(destroy);
  life_ = std::move(life);
}

bool NetworkedDestroy::Destroy(GameObject& object) const {
  if (!destroy_ || life_.expired()) return false;
  destroy_(object);
  return true;
}

void SelfDestroyer::Start() {
  GameManager* manager = world().TryGet<GameManager>();
  currentGamemode = manager ? manager->gameMode : GameMode::Idle;
}

void SelfDestroyer::Update() {
  if (destroyRequested || transform().position().y >= FALL_OUT_HEIGHT) return;
  destroyRequested = true;
  if (currentGamemode == GameMode::Online) {
    NetworkedDestroy* networked = world().TryGet<NetworkedDestroy>();
    if (networked && networked->Destroy(gameObject())) return;
  }
  world().Destroy(gameObject());
}

}  // namespace bq

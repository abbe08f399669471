/*
 * Removes an object that has dropped below the fall-out height, by a route chosen from the game
 * mode read once at Start. Online, Update first offers it to the world's NetworkedDestroy, which
 * runs the function given to Set while its life token lasts. A false answer, or no such system,
 * leads to the local destroy.
 */
#include "pieces/SelfDestroyer.h"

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
  // The function may refer to its owner, so it is not called once the token has expired.
  if (!destroy_ || life_.expired()) return false;
  destroy_(object);
  return true;
}

void SelfDestroyer::Awake() { match = world().services().TryGetRef<PieceReports>(); }

void SelfDestroyer::Start() {
  // An object made before its match finds it here.
  if (match.Get() == nullptr) match = world().services().TryGetRef<PieceReports>();
  PieceReports* reports = match.Get();
  currentGamemode = reports ? reports->PieceGameMode() : GameMode::Idle;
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

#pragma once
// SelfDestroyer: removes an object that fell out of the scene (below y = -15). In an online
// match the object is a networked clone and goes through the room service's destroy, so it
// disappears on both devices; otherwise it is destroyed locally.
#include <functional>
#include <memory>

#include "core/MatchTypes.h"
#include "core/PieceReports.h"
#include "engine/Component.h"
#include "engine/EngineSystem.h"
#include "engine/Ref.h"

namespace bq {

// The room service's networked destroy of the world's online objects, set by the online session
// for as long as it lives (its life token). Without one an online object is destroyed locally.
class NetworkedDestroy : public EngineSystem {
 public:
  // The world's hook, created on first use.
  static NetworkedDestroy& Of(World& world);
  void Set(std::function<void(GameObject&)> destroy, std::weak_ptr<LifeToken> life);
  // Hands the object to the networked destroy; false when there is none (or its owner has gone).
  bool Destroy(GameObject& object) const;

 private:
  std::function<void(GameObject&)> destroy_;
  std::weak_ptr<LifeToken> life_;
};

class SelfDestroyer : public ComponentOf<SelfDestroyer> {
 public:
  static constexpr float FALL_OUT_HEIGHT = -15.0f;

  GameMode currentGamemode = GameMode::Idle;  // the match mode when the object was set up

  // Takes the match's PieceReports (its mode is read at Start).
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  Ref<PieceReports> match;
  bool destroyRequested = false;  // a networked destroy completes later: ask once
};

}  // namespace bq

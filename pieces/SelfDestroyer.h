#pragma once
// SelfDestroyer: removes an object that fell out of the scene (below y = -15). In an online
// match the object is a networked clone and goes through the room service's destroy, so it
// disappears on both devices; otherwise it is destroyed locally.
#include <functional>

#include "core/MatchTypes.h"
#include "engine/Component.h"

namespace bq {

class SelfDestroyer : public ComponentOf<SelfDestroyer> {
 public:
  static constexpr float FALL_OUT_HEIGHT = -15.0f;

  // The room service's networked destroy, registered by the online code. Without one an online
  // object is destroyed locally.
  static inline std::function<void(GameObject&)> networkedDestroy;

  GameMode currentGamemode = GameMode::Idle;  // the match mode when the object was set up

  void Start() override;
  void Update() override;

 private:
  bool destroyRequested = false;  // a networked destroy completes later: ask once
};

}  // namespace bq

#pragma once
// PieceComingEffect: plays the ParticleEffect of its object each time the match reports a piece
// of local play on its way to the spawn point (the appearance sparkle).
#include "core/MatchEvents.h"
#include "engine/Component.h"

namespace bq {

class PieceComingEffect : public ComponentOf<PieceComingEffect>, public MatchListener {
 public:
  void OnPieceComing() override;
  void Awake() override;
};

}  // namespace bq

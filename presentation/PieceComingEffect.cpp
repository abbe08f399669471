/*
 * Subscribes itself to the world's match events on Awake; a report during a running effect
 * restarts it.
 */
#include "presentation/PieceComingEffect.h"

#include "engine/GameObject.h"
#include "presentation/ParticleEffect.h"

namespace bq {

void PieceComingEffect::Awake() { MatchEvents::Of(world()).Subscribe(Ref<MatchListener>(this)); }

void PieceComingEffect::OnPieceComing() {
  if (auto* effect = gameObject().GetComponent<ParticleEffect>()) effect->Play();
}

}  // namespace bq

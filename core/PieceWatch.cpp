/*
 * Judges pieces from their current position, bounds and speed, and times how long a calm has
 * lasted. The free functions keep no state; Settling adds up the frames it is fed, so one object
 * serves one wait.
 */
#include "core/PieceWatch.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/SpriteRenderer.h"
#include "engine/physics/Rigidbody2D.h"

namespace bq {

bool HasLeftTheScreen(const GameObject& piece, const Camera& camera) {
  Vec3 position = piece.transform().position();
  Vec2 low = position.xy();
  Vec2 high = position.xy();
  if (const auto* sprite = piece.GetComponent<SpriteRenderer>()) {
    Bounds bounds = sprite->bounds();
    low = (bounds.center - bounds.extents).xy();
    high = (bounds.center + bounds.extents).xy();
  }
  Vec3 screenLow = camera.ScreenToWorldPoint({0, 0, 0});
  Vec3 screenHigh = camera.ScreenToWorldPoint({camera.pixelWidth(), camera.pixelHeight(), 0});
  // The comparisons are strict, so a piece touching an edge is still in: with a right edge at x =
  // 3, a sprite from 2.9 to 3.5 stays and one from 3.1 to 3.7 has left.
  return high.x < screenLow.x || low.x > screenHigh.x || high.y < screenLow.y;
}

bool IsBodyAtRest(const Rigidbody2D& body) {
  if (!body.IsAwake()) return true;
  return body.velocity().Magnitude() < REST_LINEAR_SPEED && std::abs(body.angularVelocity()) < REST_ANGULAR_SPEED;
}

bool IsPileAtRest(const std::vector<ItemStruct>& pieces) {
  for (const ItemStruct& entry : pieces) {
    const GameObject* piece = entry.item.Get();
    if (piece == nullptr || piece->IsDestroyed()) continue;
    const auto* body = piece->GetComponent<Rigidbody2D>();
    if (body != nullptr && !IsBodyAtRest(*body)) return false;
  }
  return true;
}

bool Settling::Advance(bool atRest, double seconds) {
  waited_ += seconds;
  // One moving frame restarts the rest but not the total wait. With frames of 0.1 s, the third
  // resting frame in a row (0.3) ends it.
  atRest_ = atRest ? atRest_ + seconds : 0;
  return atRest_ >= SETTLE_SECONDS || waited_ >= MAX_SECONDS;
}

}  // namespace bq

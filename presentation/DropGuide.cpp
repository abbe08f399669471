#include "presentation/DropGuide.h"

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

#include "core/GameManager.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/graphics/SpriteRenderer.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "pieces/Product.h"

namespace bq {
namespace {

// Rays start this far outside the piece's box, so that they do not begin inside it.
constexpr float RAY_MARGIN = 0.01f;

bool IsOwnCollider(const GameObject& piece, const Collider2D* collider) {
  return collider != nullptr && &collider->gameObject() == &piece;
}

}  // namespace

void DropGuide::Awake() {
  GameObject& ghost = world().CreateObject("DropGuideGhost");
  ghost.AddComponent<SpriteRenderer>();
  ghost.SetActive(false);
  ghost_ = Ref<GameObject>(&ghost);
}

GameObject* DropGuide::HeldPiece() const {
  const GameManager* match = world().TryGet<GameManager>();
  if (!match || match->gameMode != GameMode::OnePlayer || match->gameState != GameState::Playing) return nullptr;
  if (!match->IsTochControlActive() || match->currentPlayer != PlayerState::Player1) return nullptr;
  if (match->itemsInScene.empty()) return nullptr;
  GameObject* piece = match->itemsInScene.back().item.Get();
  // Once let go the piece falls: the guide has done its job.
  const auto* control = piece ? piece->GetComponent<Product>() : nullptr;
  return control && !control->hasUntouched ? piece : nullptr;
}

std::optional<float> DropGuide::DropDistance(World& world, const GameObject& piece) {
  auto* physics = world.TryGet<PhysicsWorld>();
  if (!physics) return std::nullopt;
  std::vector<Collider2D*> own = piece.GetComponents<Collider2D>();
  if (own.empty()) return std::nullopt;
  Vec3 low = own.front()->bounds().Min();
  Vec3 high = own.front()->bounds().Max();
  for (const Collider2D* collider : own) {
    low = {std::min(low.x, collider->bounds().Min().x), std::min(low.y, collider->bounds().Min().y), 0};
    high = {std::max(high.x, collider->bounds().Max().x), std::max(high.y, collider->bounds().Max().y), 0};
  }
  float bottom = low.y - RAY_MARGIN;
  float height = high.y - low.y + 2 * RAY_MARGIN;
  float nearest = std::numeric_limits<float>::infinity();
  for (int column = 0; column < COLUMNS; ++column) {
    // Columns just inside the box's sides, where a ray still meets the piece.
    float share = (static_cast<float>(column) + 0.5f) / static_cast<float>(COLUMNS);
    float x = low.x + (high.x - low.x) * share;
    // Up from under the box: the piece's underside in this column, if the piece is there at all.
    std::optional<float> underside;
    for (const RaycastHit2D& hit : physics->RaycastAll({x, bottom}, {0, 1}, height)) {
      if (IsOwnCollider(piece, hit.collider)) {
        underside = hit.distance;
        break;
      }
    }
    if (!underside) continue;
    // Down from under the box: the first solid collider that is not the piece's own.
    for (const RaycastHit2D& hit : physics->RaycastAll({x, bottom}, {0, -1})) {
      if (hit.collider->isTrigger() || IsOwnCollider(piece, hit.collider)) continue;
      nearest = std::min(nearest, *underside + hit.distance);
      break;
    }
  }
  if (!std::isfinite(nearest)) return std::nullopt;
  return std::max(0.0f, nearest);
}

void DropGuide::LateUpdate() {
  GameObject* piece = HeldPiece();
  GameObject* ghost = ghost_.Get();
  std::optional<float> drop = piece ? DropDistance(world(), *piece) : std::nullopt;
  if (!piece || !ghost || !drop) {
    Hide();
    return;
  }
  Vec3 at = piece->transform().position();
  landing_ = Vec2{at.x, at.y - *drop};
  ghost->transform().SetPosition({at.x, landing_->y, at.z});
  ghost->transform().SetRotation(piece->transform().rotation());
  ghost->transform().SetLocalScale(piece->transform().localScale());
  auto* look = ghost->GetComponent<SpriteRenderer>();
  if (const auto* pieceLook = piece->GetComponent<SpriteRenderer>(); look && pieceLook) {
    look->sprite = pieceLook->sprite;
    look->sortingLayerName = pieceLook->sortingLayerName;
    // Under the pieces: the pile in front of it stays readable.
    look->sortingOrder = pieceLook->sortingOrder - 1;
    look->color = tint;
  }
  if (!ghost->activeSelf()) ghost->SetActive(true);
}

void DropGuide::Hide() {
  landing_.reset();
  if (GameObject* ghost = ghost_.Get(); ghost && ghost->activeSelf()) ghost->SetActive(false);
}

void DropGuide::Dump(nlohmann::json& out) const {
  out["dropGuide"] = landing_ ? nlohmann::json{{"x", landing_->x}, {"y", landing_->y}} : nlohmann::json(nullptr);
}

}  // namespace bq

// The computer's turn: search a free spot, turn the piece to the chosen angle at once, glide it
// there frame by frame (easing in when other pieces are near) and let it go.
#include "opponent/AIPlayer2.h"

#include <exception>
#include <string>

#include <nlohmann/json.hpp>

#include "core/GameManager.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/SpriteRenderer.h"
#include "engine/physics/PhysicsWorld.h"
#include "opponent/LevelSpots.h"
#include "opponent/PieceQueries.h"
#include "opponent/PlacementSearch.h"
#include "pieces/Product.h"

namespace bq {
namespace {

// Half-extents of the world bounds of the piece's sprite, at its present rotation.
Vec2 SpriteHalfExtents(const GameObject& piece) {
  const auto* sprite = piece.GetComponent<SpriteRenderer>();
  if (sprite == nullptr) return {};
  Bounds bounds = sprite->bounds();
  return {bounds.extents.x, bounds.extents.y};
}

bool IsGone(const GameObject* piece) { return piece == nullptr || piece->IsDestroyed(); }

Vec2 MoveTowards(Vec2 current, Vec2 target, float maxDistanceDelta) {
  Vec2 toTarget = target - current;
  float distance = toTarget.Magnitude();
  if (distance <= maxDistanceDelta || distance == 0) return target;
  return current + toTarget / distance * maxDistanceDelta;
}

}  // namespace

void AIPlayer2::Awake() { fixedDeltaTime = world().time.fixedDeltaTime; }

void AIPlayer2::Update() { world().time.fixedDeltaTime = fixedDeltaTime * world().time.timeScale; }

void AIPlayer2::Play(const std::vector<ItemStruct>& itemsInScene) {
  currentItem = itemsInScene.empty() ? Ref<GameObject>() : itemsInScene.back().item;
  if (IsGone(currentItem.Get())) {
    // Nothing to place (the piece went with a restart before its turn came): this clone has no
    // turn to serve.
    Log::Info("aiplayer: no piece to place");
    DestroyObjectOf(*this);
    return;
  }
  // From now until its release the piece is the computer's: no finger moves it, and a contact
  // is no placement.
  if (auto* product = currentItem->GetComponent<Product>()) product->computerHolds = true;
  CalculateCircleRadius();
  FindAPotentialPosition();
}

std::optional<Vec2> AIPlayer2::NextPieceHalfExtents() const {
  // The match knows which piece comes after this one (its own draw, one ahead).
  const auto* match = world().TryGet<GameManager>();
  const ItemStruct* next = match ? match->NextPiece() : nullptr;
  const GameObject* pieceTemplate = next ? next->item.Get() : nullptr;
  if (pieceTemplate == nullptr) return std::nullopt;
  Vec2 extents = SpriteHalfExtents(*pieceTemplate);
  if (extents.x <= 0 || extents.y <= 0) return std::nullopt;
  return extents;
}

void AIPlayer2::CalculateCircleRadius() {
  Vec2 extents = SpriteHalfExtents(*currentItem.Get());
  circleRadius = std::max(extents.x, extents.y) * circleColExpander;
}

void AIPlayer2::FindAPotentialPosition() {
  GameObject& piece = *currentItem.Get();
  // Without the marker the search runs all the same: the marker only shows where it looked.
  test = Ref<GameObject>(world().Find("test"));
  rect = SpriteHalfExtents(piece);

  PlacementRequest request;
  request.halfExtents = rect;
  request.xRange = xRangeForPotentialPos;
  request.yRange = yRangeForPotentialPos;
  request.layerMask = PIECES_LAYER_MASK;
  if (GameObject* marker = test.Get()) {
    request.onCandidate = [marker](Vec2 point) { marker->transform().SetPosition({point.x, point.y, 0}); };
  }
  Placement placement;
  switch (level) {
    case ComputerLevel::Easy: placement = ChooseEasySpot(world(), request, world().random); break;
    case ComputerLevel::Normal: placement = FindPlacement(world(), request); break;
    case ComputerLevel::Hard:
      // The piece itself waits above the bin on the pieces' layer: the pile is what lies below it.
      placement = ChooseHardSpot(world(), request, piece.transform().position().y - rect.y, NextPieceHalfExtents());
      break;
  }

  if (!placement.found) {
    // No candidate is free (the grid reaches y = 26.46, far above any pile): let the piece go
    // where it hangs, so that it falls, is placed like any other and the turn goes on.
    Log::Info("aiplayer: no free spot found, the piece is let go where it is");
    Release(piece);
    return;
  }
  try {
    StartCoroutine(MoveItemToPos(placement.point, placement.angle));
  } catch (const std::exception& error) {
    Log::Info(std::string("somthing went wrong") + error.what());
    // No glide: let the piece go where it is rather than leave the turn without an end.
    if (GameObject* still = currentItem.Get(); !IsGone(still)) Release(*still);
  }
}

Routine AIPlayer2::MoveItemToPos(Vec2 _targetPos, float _angle) {
  GameObject* piece = currentItem.Get();
  if (IsGone(piece)) {
    DestroyObjectOf(*this);
    co_return;
  }
  if (auto* physics = world().TryGet<PhysicsWorld>()) {
    for (int layer = 0; layer < 32; ++layer) physics->IgnoreLayerCollision(GLIDE_LAYER, layer, true);
  }
  piece->SetLayer(GLIDE_LAYER);
  piece->transform().SetRotation(_angle);
  Vec2 querySize = rect * 2.0f;
  while (true) {
    Vec3 position = piece->transform().position();
    if (Vec2::Distance(position.xy(), _targetPos) <= RELEASE_DISTANCE) break;

    Vec2 next = MoveTowards(position.xy(), _targetPos, movespeed * world().time.fixedDeltaTime);
    piece->transform().SetPosition({next.x, next.y, 0});

    // Near other pieces the speed drops to the remaining distance (per second), so the piece
    // eases in; once at or below SLOW_SPEED it is never changed again this turn.
    if (AnyColliderNear(world(), next, circleRadius, PIECES_LAYER_MASK) && movespeed > SLOW_SPEED) {
      movespeed = Vec2::Distance(next, _targetPos);
    }
    // Another piece has moved into the target box: let go at once, wherever the piece is.
    if (AnyColliderInBox(world(), _targetPos, querySize, _angle, PIECES_LAYER_MASK)) break;

    co_await WaitForEndOfFrame{};
    piece = currentItem.Get();
    if (IsGone(piece)) {
      // The piece went while gliding (a restart during the computer's move): nothing is left to
      // let go, and this clone's turn is over.
      DestroyObjectOf(*this);
      co_return;
    }
  }
  Release(*piece);
}

void AIPlayer2::Release(GameObject& piece) {
  piece.SetLayer(PIECES_LAYER);
  if (auto* product = piece.GetComponent<Product>()) product->OnAIUntouche();
  DestroyObjectOf(*this);
}

void AIPlayer2::DebugDrawBox(Vec2 point, Vec2 size, float angle, Color color, float duration) {
  auto* graphics = world().TryGet<Graphics>();
  if (graphics == nullptr) return;
  Vec2 half = size * 0.5f;
  Vec2 corners[4] = {{-half.x, -half.y}, {half.x, -half.y}, {half.x, half.y}, {-half.x, half.y}};
  for (Vec2& corner : corners) corner = point + Rotate(corner, angle);
  World* owner = &world();
  Graphics::DrawerId id = graphics->AddDrawer(150, [owner, corners, color](Painter& painter) {
    Camera* camera = Camera::Main(*owner);
    if (camera == nullptr) return;
    for (int side = 0; side < 4; ++side) {
      Vec3 from = camera->WorldToScreenPoint(corners[side]);
      Vec3 to = camera->WorldToScreenPoint(corners[(side + 1) % 4]);
      painter.DrawLine(from.xy(), to.xy(), color);
    }
  });
  // The drawing outlives this clone: the world removes it after the given time.
  owner->RunAfter(static_cast<int>(duration * 1000), [owner, id] {
    if (auto* graphics = owner->TryGet<Graphics>()) graphics->RemoveDrawer(id);
  });
}

void AIPlayer2::Dump(nlohmann::json& out) const {
  nlohmann::json& self = out["aiPlayer"];
  self["level"] = ToString(level);
  self["movespeed"] = movespeed;
  self["circleRadius"] = circleRadius;
  self["rect"] = {rect.x, rect.y};
}

}  // namespace bq

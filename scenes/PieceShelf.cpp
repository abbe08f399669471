#include "scenes/PieceShelf.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/SpriteRenderer.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "services/BuildSettings.h"

namespace bq {
namespace {

// The shares of the view's height that the play screen's panels cover.
constexpr float TOP_SHARE = 0.15f;
constexpr float BOTTOM_SHARE = 0.11f;

// The copy of one piece template: its look and outline, a kinematic body that turns in place.
GameObject& ShelfPiece(World& world, const GameObject& source, Vec2 position, float turn) {
  GameObject& piece = world.CreateObject("ShelfPiece");
  piece.transform().SetPosition(position);
  if (const auto* look = source.GetComponent<SpriteRenderer>()) {
    auto& renderer = piece.AddComponent<SpriteRenderer>();
    renderer.sprite = look->sprite;
    renderer.sortingLayerName = look->sortingLayerName;
  }
  auto& body = piece.AddComponent<Rigidbody2D>();
  body.SetKinematic(true);
  for (const auto* outline : source.GetComponents<PolygonCollider2D>()) {
    std::vector<std::vector<Vec2>> paths;
    for (int index = 0; index < outline->pathCount(); ++index) paths.push_back(outline->GetPath(index));
    piece.AddComponent<PolygonCollider2D>(std::move(paths)).SetOffset(outline->offset());
  }
  for (const auto* round : source.GetComponents<CircleCollider2D>()) {
    piece.AddComponent<CircleCollider2D>(round->radius()).SetOffset(round->offset());
  }
  body.SetAngularVelocity(turn);
  return piece;
}

}  // namespace

void PieceShelf::Dump(nlohmann::json& out) const {
  out["benchPieces"] =
      std::count_if(pieces.begin(), pieces.end(), [](const Ref<GameObject>& piece) { return piece.Get() != nullptr; });
}

void BuildPieceShelf(World& world, const std::vector<ItemStruct>& catalogue) {
  const BuildSettings& build = BuildSettings::Of(world);
  if (!build.Has(PieceShelf::SETTING)) return;
  const int count = build.GetInt(PieceShelf::SETTING, 0);
  if (count < 1 || count > PieceShelf::MOST_PIECES) {
    Log::ErrorF("shelf: {} wants 1 to {} pieces, got '{}'", PieceShelf::SETTING, PieceShelf::MOST_PIECES,
                build.Get(PieceShelf::SETTING));
    return;
  }
  std::vector<const GameObject*> sources;
  for (const ItemStruct& record : catalogue) {
    if (const GameObject* source = record.item.Get()) sources.push_back(source);
  }
  Camera* camera = Camera::Main(world);
  if (sources.empty() || camera == nullptr) {
    Log::Error("shelf: no piece catalogue or no camera to lay the shelf out in");
    return;
  }
  // Columns and rows in the proportions of the view between the score panels at its top and the
  // banner at its bottom (the pieces there would be drawn but hidden), each piece in the middle
  // of its cell.
  const Rect whole = camera->WorldView();
  const Rect view{whole.x, whole.y + whole.height * BOTTOM_SHARE, whole.width,
                  whole.height * (1.0f - BOTTOM_SHARE - TOP_SHARE)};
  const int columns = std::max(1, static_cast<int>(std::lround(std::sqrt(count * view.width / view.height))));
  const int rows = (count + columns - 1) / columns;
  const float cellWidth = view.width / static_cast<float>(columns);
  const float cellHeight = view.height / static_cast<float>(rows);

  GameObject& object = world.CreateObject("PieceShelf");
  PieceShelf& shelf = object.AddComponent<PieceShelf>();
  for (int index = 0; index < count; ++index) {
    const int column = index % columns;
    const int row = index / columns;
    const Vec2 position{view.x + (static_cast<float>(column) + 0.5f) * cellWidth,
                        view.y + view.height - (static_cast<float>(row) + 0.5f) * cellHeight};
    // Neighbours turn the other way, so the picture changes everywhere each frame.
    const float turn = (index % 2 == 0 ? 1.0f : -1.0f) * PieceShelf::TURN_DEGREES_PER_SECOND;
    const GameObject& source = *sources[static_cast<std::size_t>(index) % sources.size()];
    shelf.pieces.push_back(ShelfPiece(world, source, position, turn).ref());
  }
  Log::InfoF("shelf: {} pieces in {} columns and {} rows", count, columns, rows);
}

}  // namespace bq

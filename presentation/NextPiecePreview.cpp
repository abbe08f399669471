#include "presentation/NextPiecePreview.h"

#include <nlohmann/json.hpp>

#include "core/GameManager.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/graphics/SpriteRenderer.h"
#include "engine/ui/UiImage.h"

namespace bq {

void NextPiecePreview::Update() {
  const GameManager* match = world().TryGet<GameManager>();
  const ItemStruct* next = match ? match->NextPiece() : nullptr;
  const GameObject* pieceTemplate = next ? next->item.Get() : nullptr;
  const auto* look = pieceTemplate ? pieceTemplate->GetComponent<SpriteRenderer>() : nullptr;
  // (Without a display there is no texture, but the preview still knows what it shows.)
  bool show = pieceTemplate != nullptr;
  if (GameObject* box = frame.Get(); box && box->activeSelf() != show) box->SetActive(show);
  if (!show) {
    shownPiece_.clear();
    return;
  }
  if (shownPiece_ == next->itemName) return;
  shownPiece_ = next->itemName;
  if (UiImage* image = picture.Get()) image->sprite = look ? look->sprite.texture : nullptr;
}

void NextPiecePreview::Dump(nlohmann::json& out) const {
  // What a player sees: nothing while the HUD is not on screen.
  const GameObject* box = frame.Get();
  bool seen = isActiveAndEnabled() && box && box->activeInHierarchy() && !shownPiece_.empty();
  out["nextPiecePreview"] = seen ? nlohmann::json(shownPiece_) : nlohmann::json(nullptr);
}

}  // namespace bq

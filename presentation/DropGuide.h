#pragma once
// The one-player drop guide: a faint copy of the held piece where it would land if let go now,
// straight down from where it is (turned as it is). Shown only while the human holds the piece;
// a piece held where nothing is below it (beside the bin) shows none.
//
// Where it lands: the piece is sampled in columns across its width; in each column the gap
// between the piece's underside and the first solid thing below it is measured with two rays
// (one up to the underside, one down to what is there), and the piece falls by the smallest gap.
// The state dump shows it as "dropGuide" (null, or the landing point of the piece's position).
#include <optional>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"

namespace bq {

class GameObject;
class SpriteRenderer;

class DropGuide : public ComponentOf<DropGuide> {
 public:
  // Columns sampled across the piece; more find narrow tips of the pile, at two rays each.
  static constexpr int COLUMNS = 11;
  Color tint{1, 1, 1, 0.4f};

  // Where the held piece would come to lie (its position), or none while nothing is held or
  // nothing is below it.
  const std::optional<Vec2>& landing() const { return landing_; }

  // How far `piece` falls straight down before it touches a solid collider that is not its own,
  // or none when nothing is below it.
  static std::optional<float> DropDistance(World& world, const GameObject& piece);

  // The ghost is an object of the guide's scene and goes with it.
  void Awake() override;
  void LateUpdate() override;
  void Dump(nlohmann::json& out) const override;

 private:
  // The piece the human holds now, if any.
  GameObject* HeldPiece() const;
  void Hide();

  Ref<GameObject> ghost_;
  std::optional<Vec2> landing_;
};

}  // namespace bq

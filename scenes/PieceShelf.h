#pragma once
// The piece shelf: a measuring aid, not part of play. With the build setting "bench.pieces" = N
// (the program's --set, or the web page's "?bench-pieces=N") the home scene lays N copies of the
// catalogue's pieces out in a grid over the camera's view, each slowly turning on a kinematic
// body: N sprites drawn and N bodies stepped every frame, with no pile that could spill. The
// copies have the pieces' sprites and colliders but none of their match components, and lie on
// the default layer, so the match, the fingers and the computer's search never see them.
#include <vector>

#include "core/MatchTypes.h"
#include "engine/Component.h"
#include "engine/Ref.h"

namespace bq {

class World;

class PieceShelf : public ComponentOf<PieceShelf> {
 public:
  static constexpr const char* SETTING = "bench.pieces";
  // More than this is refused: the grid's cells would be smaller than a piece.
  static constexpr int MOST_PIECES = 120;
  static constexpr float TURN_DEGREES_PER_SECOND = 20.0f;

  std::vector<Ref<GameObject>> pieces;

  // "benchPieces": how many of the shelf's pieces are still in the scene.
  void Dump(nlohmann::json& out) const override;
};

// Lays the shelf out when the world's build settings ask for one; does nothing otherwise.
void BuildPieceShelf(World& world, const std::vector<ItemStruct>& catalogue);

}  // namespace bq

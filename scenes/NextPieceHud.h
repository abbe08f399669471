#pragma once
// The HUD's next-piece preview (presentation/NextPiecePreview.h), built into a play screen: a
// small framed box under the second name plate, its caption above the piece.
#include "engine/Math.h"

namespace bq {

class World;
class Transform;

void BuildNextPiecePreview(World& world, Transform& playScreen);

// The hand-over panel (tap when ready) of a play screen lies left of the badges at the right
// edge (this preview, from x 422, and the turn clock, from x 396), which stay in sight while the
// next player takes over: centred 68 units left of the middle, it ends at x 388.
constexpr Vec2 HAND_OVER_PANEL_SIZE{372, 200};
constexpr Vec2 HAND_OVER_PANEL_SHIFT{-68, 0};

}  // namespace bq

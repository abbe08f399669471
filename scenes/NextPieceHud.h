#pragma once
// The HUD's next-piece preview (presentation/NextPiecePreview.h), built into a play screen: a
// small framed box under the second name plate, its caption above the piece.
namespace bq {

class World;
class Transform;

void BuildNextPiecePreview(World& world, Transform& playScreen);

}  // namespace bq

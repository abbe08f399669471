#include "scenes/NextPieceHud.h"

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiImage.h"
#include "presentation/NextPiecePreview.h"
#include "scenes/UiKit.h"

namespace bq {

void BuildNextPiecePreview(World& world, Transform& playScreen) {
  constexpr Vec2 BOX_SIZE{104, 116};
  // At the right edge, under the second name plate (which ends 83 units below the top).
  // The preview's holder stays active with the HUD; it shows and hides the box.
  GameObject& holder = ui::Stretched(world, "NextPieceHud", playScreen);
  GameObject& box = ui::Node(world, "NextPiece", holder.transform(), {1, 1}, BOX_SIZE, {-66, -155});
  UiImage& frame = box.AddComponent<UiImage>();
  frame.cornerRadius = 16;
  frame.outlineWidth = 3;
  frame.outlineColor = ui::TextColor();
  frame.color = Color{1, 1, 1, 0.85f};
  frame.raycastTarget = false;

  GameObject& caption = ui::Node(world, "tmpNextPiece", box.transform(), {0.5f, 1}, {BOX_SIZE.x - 12, 26}, {0, -17});
  TextLook look = ui::Look(18, true);
  look.wordWrap = false;
  look.autoSize = true;
  look.fontSizeMin = 10;
  ui::LocalizedLabel(caption, "NEXT_PIECE", look, ui::TextColor());

  GameObject& pictureNode = ui::Node(world, "NextPiecePicture", box.transform(), {0.5f, 0}, {76, 76}, {0, 44});
  UiImage& picture = pictureNode.AddComponent<UiImage>();
  picture.preserveAspect = true;
  picture.raycastTarget = false;

  auto& preview = holder.AddComponent<NextPiecePreview>();
  preview.frame = Ref<GameObject>(&box);
  preview.picture = Ref<UiImage>(&picture);
}

}  // namespace bq

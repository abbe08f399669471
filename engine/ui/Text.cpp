/*
 * Hands the label's text, scaled look and screen rectangle to its sprite, which does the layout.
 * Draw and Prepare pass the same inputs, so measurements match the drawing at equal density.
 */
#include "engine/ui/Text.h"

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/graphics/Painter.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace bq {

TextLook Text::ShownLook() const {
  const auto* ui = world().TryGet<UiSystem>();
  return ScaledLook(look, ui ? ui->TextScale() : 1.0f);
}

float Text::UnitScale() const {
  RectTransform* rect = rectTransform();
  // The sign is dropped because a mirrored parent's negative scale would otherwise give a negative
  // font size.
  return rect ? std::abs(rect->LossyScale().y) : 1.0f;
}

void Text::Draw(const UiDrawContext& context) {
  RectTransform* rect = rectTransform();
  if (rect == nullptr) return;
  Rect screen = rect->ScreenRect();
  if (clipToRect) context.painter.SetClip(screen);
  sprite_.Draw(context.painter, text_, ShownLook(), screen, UnitScale(), context.textDensity, DrawColor());
  // Lifts the clip so it does not cut whatever is painted next.
  if (clipToRect) context.painter.SetClip(std::nullopt);
}

void Text::Prepare(float textDensity) {
  RectTransform* rect = rectTransform();
  if (rect == nullptr) return;
  sprite_.Prepare(text_, ShownLook(), rect->ScreenRect(), UnitScale(), textDensity);
}

}  // namespace bq

#pragma once
// Text: a UTF-8 label in the object's rectangle, in the toolkit's font family (see FontLibrary.h),
// drawn with `color`. Look fields (size, bold, alignment, wrap, auto-size, outline, shadow) are in
// `look` and may be set directly; the label is rendered again only when its text or look change.
// Labels are not raycast targets unless asked: a label on a button lets the pointer through to
// the button.
#include <string>

#include "engine/ui/Graphic.h"
#include "engine/ui/TextLook.h"
#include "engine/ui/TextSprite.h"

namespace bq {

class Text : public GraphicOf<Text> {
 public:
  Text() { raycastTarget = false; }
  explicit Text(std::string initialText) : text_(std::move(initialText)) { raycastTarget = false; }

  TextLook look;
  // Clips the glyphs to the object's rectangle (text fields, whose text may outgrow them).
  bool clipToRect = false;

  const std::string& text() const { return text_; }
  void SetText(std::string value) { text_ = std::move(value); }

  void Draw(const UiDrawContext& context) override;

  // The label's rendering (tests read its render count; text fields read the caret position).
  const TextSprite& sprite() const { return sprite_; }
  // Lays the text out for the current screen without drawing (measurements outside a frame).
  void Prepare(float textDensity = 1);
  // `look` as it is drawn: scaled by the UI system's text size.
  TextLook ShownLook() const;

 private:
  float UnitScale() const;
  std::string text_;
  TextSprite sprite_;
};

}  // namespace bq

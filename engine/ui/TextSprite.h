#pragma once
// A text drawn as a texture: lays out UTF-8 text (word wrap, alignment), renders it with SDL2_ttf
// into white glyphs (and a white outline, when asked for), and draws it tinted. The textures are
// kept and re-rendered only when the text, its size, style or wrapping width change; colour
// changes cost nothing. Used by the Text component and by controls that draw their own texts
// (the dropdown's list).
//
// `density` is texture pixels per screen pixel: above 1 the glyphs are rendered finer than the
// logical screen, for displays with more physical pixels than logical ones.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"
#include "engine/graphics/Painter.h"
#include "engine/graphics/Texture.h"
#include "engine/ui/TextLook.h"

namespace bq {

// A laid-out text in texture pixels.
struct TextLayout {
  struct Line {
    std::string text;
    int width = 0;
  };
  std::vector<Line> lines;
  int width = 0;
  int height = 0;
  int lineSkip = 0;
  int pixelSize = 0;
  // Line breaks made to fit the width (not the text's own newlines).
  int wrapBreaks = 0;
  // A word alone was wider than the line and had to be broken inside.
  bool splitsWord = false;
  // A break parted a number from its word: a number starts a line away from the word before it
  // ("Player" / "2"), or ends one away from the word it counts ("(2" / "players)").
  bool separatesNumber = false;
  // A line was cut short with "…" (TextLook::ellipsis).
  bool ellipsized = false;
};

// Lays out `text` with the family at `pixelSize`; wrapWidth <= 0 breaks only at newlines.
// ellipsisWidth > 0: a word wider than the line is kept whole rather than broken, and then every
// line wider than ellipsisWidth is cut to it, ending in "…". Returns an empty layout when no font
// is available. balanceLines: a paragraph that wraps onto two lines is broken where the two are
// closest in width (centred texts), not as late as possible.
TextLayout LayoutText(std::string_view text, bool bold, int pixelSize, int wrapWidth, float lineSpacing,
                      int ellipsisWidth = 0, bool balanceLines = false);

// `text` with its spaces made no-break spaces (U+00A0): a line break never falls inside it (a
// name inside a sentence).
std::string WithoutBreaks(std::string_view text);

class TextSprite {
 public:
  TextSprite() = default;
  // Copies start without textures: they are rendered again on first draw.
  TextSprite(const TextSprite&) {}
  TextSprite& operator=(const TextSprite& other) {
    if (this == &other) return *this;
    glyphs_.reset();
    outline_.reset();
    key_ = {};
    return *this;
  }

  // Draws `text` in `screenRect` (screen pixels). `unitScale` = screen pixels per canvas unit.
  void Draw(Painter& painter, std::string_view text, const TextLook& look, Rect screenRect, float unitScale,
            float density, Color color);
  // Lays out and renders without drawing (what Draw does first).
  void Prepare(std::string_view text, const TextLook& look, Rect screenRect, float unitScale, float density);

  // How many times the textures were rendered (tests check that unchanged text is not re-rendered).
  int RenderCount() const { return renderCount_; }
  // After Prepare/Draw: the screen rectangle of the text block and the end of its last line (the
  // caret position of a text field), in screen pixels.
  Rect BlockRect() const { return blockRect_; }
  Vec2 LastLineEnd() const { return lastLineEnd_; }
  // Height of one line of glyphs (the caret's height), screen pixels.
  float LineHeight() const { return lineHeight_; }
  // The size used after auto-sizing, in canvas units.
  float UsedFontSize() const { return usedFontSize_; }
  // After Prepare/Draw: the lines as laid out (what breaks the width forced).
  const TextLayout& Layout() const { return layout_; }
  const std::shared_ptr<Texture>& GlyphTexture() const { return glyphs_; }

 private:
  struct Key {
    std::string text;
    int pixelSize = 0;
    bool bold = false;
    int wrapWidth = 0;
    int horizontal = 0;
    int outlinePixels = 0;
    float lineSpacing = 1;
    int ellipsisWidth = 0;
    bool operator==(const Key&) const = default;
  };
  struct AutoKey {
    std::string text;
    TextLook look;
    int width = 0;
    int height = 0;
    float unitScale = 0;
    float density = 0;
    bool operator==(const AutoKey&) const = default;
  };
  void Render(const Key& key);
  float ChooseFontSize(std::string_view text, const TextLook& look, Rect screenRect, float unitScale, float density);

  Key key_;
  AutoKey autoKey_;
  float autoSize_ = 0;
  std::shared_ptr<Texture> glyphs_;
  std::shared_ptr<Texture> outline_;
  TextLayout layout_;
  int outlinePad_ = 0;
  int renderCount_ = 0;
  Rect blockRect_;
  Vec2 lastLineEnd_;
  float lineHeight_ = 0;
  float usedFontSize_ = 0;
  float drawDensity_ = 1;
};

}  // namespace bq

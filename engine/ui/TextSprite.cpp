#include "engine/ui/TextSprite.h"

#include <algorithm>
#include <cmath>

#include <SDL.h>
#include <SDL_ttf.h>

#include "engine/ui/FontLibrary.h"
#include "engine/ui/Utf8.h"

namespace bq {
namespace {

int MeasureWidth(TTF_Font* font, const std::string& text) {
  if (text.empty()) return 0;
  int width = 0;
  int height = 0;
  if (TTF_SizeUTF8(font, text.c_str(), &width, &height) != 0) return 0;
  return width;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The word without the opening brackets and quotes before it ("(2" is the number 2).
std::string_view WithoutOpening(std::string_view word) {
  while (!word.empty() && (word.front() == '(' || word.front() == '[' || word.front() == '"' || word.front() == '\'')) {
    word.remove_prefix(1);
  }
  return word;
}

bool StartsWithDigit(std::string_view word) {
  word = WithoutOpening(word);
  return !word.empty() && IsDigit(word.front());
}

// The line ends in a number that counts the word after it ("(2" before "players)", "Zeit: 20"
// before "Sekunden"): one that opens its phrase, after a bracket, a colon or a dash, or alone on
// the line. A number after a word names it instead ("Spieler 1" before "gewinnt"), and one
// followed by punctuation ("1:", "(2)") closes its phrase.
bool EndsWithCountingNumber(std::string_view line) {
  std::size_t space = line.rfind(' ');
  std::string_view token = space == std::string_view::npos ? line : line.substr(space + 1);
  std::string_view number = WithoutOpening(token);
  if (number.empty() || !IsDigit(number.front()) || !IsDigit(number.back())) return false;
  if (number.size() != token.size() || space == std::string_view::npos) return true;
  std::string_view before = line.substr(0, space);
  while (!before.empty() && before.back() == ' ') before.remove_suffix(1);
  if (before.empty()) return true;
  for (std::string_view mark : {":", ",", ";", "-", "\u2013", "\u2014"}) {
    if (before.ends_with(mark)) return true;
  }
  return false;
}

// A word of letters (not a number, a sign or a dash); bytes above ASCII start accented letters.
bool StartsWithLetter(std::string_view word) {
  if (word.empty()) return false;
  auto first = static_cast<unsigned char>(word.front());
  return first >= 0x80 || (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z');
}

// A paragraph greedy breaking left on two lines, broken instead where the longer line is
// shortest: a centred text reads as one block, not a full line and a word alone under it. Breaks
// that would part a number from its word are not taken.
void BalanceTwoLines(TTF_Font* font, std::string_view paragraph, int wrapWidth, TextLayout::Line& first,
                     TextLayout::Line& second) {
  int best = std::max(first.width, second.width);
  for (std::size_t space = paragraph.find(' '); space != std::string_view::npos;
       space = paragraph.find(' ', space + 1)) {
    std::string_view head = paragraph.substr(0, space);
    std::string_view tail = paragraph.substr(space + 1);
    while (!head.empty() && head.back() == ' ') head.remove_suffix(1);
    while (!tail.empty() && tail.front() == ' ') tail.remove_prefix(1);
    if (head.empty() || tail.empty()) continue;
    std::size_t tailWord = tail.find(' ');
    std::string_view next = tail.substr(0, tailWord);
    if (StartsWithDigit(next) || (EndsWithCountingNumber(head) && StartsWithLetter(next))) continue;
    int headWidth = MeasureWidth(font, std::string(head));
    int tailWidth = MeasureWidth(font, std::string(tail));
    if (headWidth > wrapWidth || tailWidth > wrapWidth || std::max(headWidth, tailWidth) >= best) continue;
    best = std::max(headWidth, tailWidth);
    first = {std::string(head), headWidth};
    second = {std::string(tail), tailWidth};
  }
}

// Greedy line breaking of one paragraph: at spaces where possible (never between a word and the
// number after it, when the two fit a line), inside a word that alone is wider than the line.
// Notes in `layout` the breaks it made and those a reader would not want.
void BreakParagraph(TTF_Font* font, std::string_view paragraph, int wrapWidth, bool keepWords, bool balance,
                    TextLayout& layout) {
  std::vector<TextLayout::Line>& out = layout.lines;
  if (wrapWidth <= 0 || MeasureWidth(font, std::string(paragraph)) <= wrapWidth) {
    out.push_back({std::string(paragraph), MeasureWidth(font, std::string(paragraph))});
    return;
  }
  const std::size_t firstLine = out.size();
  const bool splitBefore = layout.splitsWord;
  std::string line;
  std::size_t at = 0;
  auto flush = [&]() {
    out.push_back({line, MeasureWidth(font, line)});
    line.clear();
    ++layout.wrapBreaks;
  };
  while (at <= paragraph.size()) {
    std::size_t space = paragraph.find(' ', at);
    std::string_view word = paragraph.substr(at, space == std::string_view::npos ? std::string_view::npos : space - at);
    std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
    if (MeasureWidth(font, candidate) <= wrapWidth) {
      line = std::move(candidate);
    } else {
      // A number goes to the next line with the word before it ("Player 2", "Spieler 1:").
      std::size_t lastSpace = line.rfind(' ');
      if (StartsWithDigit(word) && lastSpace != std::string::npos) {
        std::string carried = line.substr(lastSpace + 1) + " " + std::string(word);
        std::string kept = line.substr(0, lastSpace);
        while (!kept.empty() && kept.back() == ' ') kept.pop_back();
        if (!kept.empty() && MeasureWidth(font, carried) <= wrapWidth) {
          line = std::move(kept);
          flush();
          line = std::move(carried);
          if (space == std::string_view::npos) break;
          at = space + 1;
          continue;
        }
      }
      if (!line.empty()) {
        // "Player" at the end of one line and "2" at the start of the next, or "(2" at the end of
        // one and "players)" at the start of the next.
        if (StartsWithDigit(word) || (EndsWithCountingNumber(line) && StartsWithLetter(word))) {
          layout.separatesNumber = true;
        }
        flush();
      }
      // The word alone: split it by characters while it is too wide.
      std::string rest(word);
      while (!keepWords && MeasureWidth(font, rest) > wrapWidth && utf8::Length(rest) > 1) {
        layout.splitsWord = true;
        std::size_t fit = 1;
        while (fit < utf8::Length(rest) && MeasureWidth(font, utf8::Truncate(rest, fit + 1)) <= wrapWidth) ++fit;
        std::size_t cut = utf8::OffsetOf(rest, fit);
        line = rest.substr(0, cut);
        flush();
        rest.erase(0, cut);
      }
      line = rest;
    }
    if (space == std::string_view::npos) break;
    at = space + 1;
  }
  out.push_back({line, MeasureWidth(font, line)});
  if (balance && out.size() - firstLine == 2 && layout.splitsWord == splitBefore) {
    BalanceTwoLines(font, paragraph, wrapWidth, out[firstLine], out[firstLine + 1]);
  }
}

constexpr const char* ELLIPSIS = "\u2026";

// Cuts the line to the longest start that fits `width` with the ellipsis after it.
void Ellipsize(TTF_Font* font, TextLayout::Line& line, int width) {
  std::string kept = line.text;
  while (!kept.empty() && MeasureWidth(font, kept + ELLIPSIS) > width) utf8::PopBack(kept);
  // No dangling space before the ellipsis.
  while (!kept.empty() && kept.back() == ' ') kept.pop_back();
  line.text = kept + ELLIPSIS;
  line.width = MeasureWidth(font, line.text);
}

// Copies a rendered surface's alpha into `target` at (x, y) as white, keeping the larger alpha
// where glyphs of neighbouring lines touch.
void Blit(SDL_Surface* surface, Image& target, int x, int y) {
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
  if (rgba == nullptr) return;
  SDL_LockSurface(rgba);
  for (int row = 0; row < rgba->h; ++row) {
    int ty = y + row;
    if (ty < 0 || ty >= target.height) continue;
    const auto* source = static_cast<const std::uint8_t*>(rgba->pixels) + row * rgba->pitch;
    for (int column = 0; column < rgba->w; ++column) {
      int tx = x + column;
      if (tx < 0 || tx >= target.width) continue;
      std::uint8_t alpha = source[column * 4 + 3];
      std::uint8_t* pixel = target.Pixel(tx, ty);
      pixel[3] = std::max(pixel[3], alpha);
    }
  }
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
}

Image BlankWhite(int width, int height) {
  Image image(std::max(width, 1), std::max(height, 1), 4);
  for (std::size_t at = 0; at < image.pixels.size(); at += 4) {
    image.pixels[at] = image.pixels[at + 1] = image.pixels[at + 2] = 255;
  }
  return image;
}

}  // namespace

std::string WithoutBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == ' ') {
      out += "\u00a0";
    } else {
      out += c;
    }
  }
  return out;
}

TextLayout LayoutText(std::string_view text, bool bold, int pixelSize, int wrapWidth, float lineSpacing,
                      int ellipsisWidth, bool balanceLines) {
  TextLayout layout;
  layout.pixelSize = pixelSize;
  TTF_Font* font = FontLibrary::Shared().Font(bold, pixelSize);
  if (font == nullptr) return layout;
  std::size_t at = 0;
  while (true) {
    std::size_t newline = text.find('\n', at);
    std::string_view paragraph =
        text.substr(at, newline == std::string_view::npos ? std::string_view::npos : newline - at);
    if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);
    BreakParagraph(font, paragraph, wrapWidth, ellipsisWidth > 0, balanceLines, layout);
    if (newline == std::string_view::npos) break;
    at = newline + 1;
  }
  if (ellipsisWidth > 0) {
    for (auto& line : layout.lines) {
      if (line.width <= ellipsisWidth) continue;
      Ellipsize(font, line, ellipsisWidth);
      layout.ellipsized = true;
    }
  }
  layout.lineSkip = static_cast<int>(std::lround(TTF_FontLineSkip(font) * lineSpacing));
  for (auto& line : layout.lines) layout.width = std::max(layout.width, line.width);
  layout.height = layout.lineSkip * static_cast<int>(layout.lines.size() - 1) + TTF_FontHeight(font);
  return layout;
}

void TextSprite::Render(const Key& key) {
  ++renderCount_;
  // Centred lines are balanced; left or right aligned ones keep the greedy breaks a reader's eye
  // expects along their edge.
  layout_ = LayoutText(key.text, key.bold, key.pixelSize, key.wrapWidth, key.lineSpacing, key.ellipsisWidth,
                       key.horizontal == 1);
  outlinePad_ = key.outlinePixels;
  TTF_Font* font = FontLibrary::Shared().Font(key.bold, key.pixelSize);
  int pad = outlinePad_;
  Image glyphs = BlankWhite(layout_.width + 2 * pad, layout_.height + 2 * pad);
  Image outline = pad > 0 ? BlankWhite(glyphs.width, glyphs.height) : Image{};
  if (font != nullptr) {
    const SDL_Color white{255, 255, 255, 255};
    for (std::size_t index = 0; index < layout_.lines.size(); ++index) {
      const auto& line = layout_.lines[index];
      if (line.text.empty()) continue;
      int x = 0;
      if (key.horizontal == 1) x = (layout_.width - line.width) / 2;
      if (key.horizontal == 2) x = layout_.width - line.width;
      int y = static_cast<int>(index) * layout_.lineSkip;
      if (SDL_Surface* surface = TTF_RenderUTF8_Blended(font, line.text.c_str(), white)) {
        Blit(surface, glyphs, x + pad, y + pad);
        SDL_FreeSurface(surface);
      }
      if (pad > 0) {
        TTF_SetFontOutline(font, pad);
        if (SDL_Surface* surface = TTF_RenderUTF8_Blended(font, line.text.c_str(), white)) {
          Blit(surface, outline, x, y);
          SDL_FreeSurface(surface);
        }
        TTF_SetFontOutline(font, 0);
      }
    }
  }
  // The same Texture objects are kept and their pixels replaced, so the renderer's upload cache
  // follows them.
  if (glyphs_) {
    glyphs_->Replace(std::move(glyphs));
  } else {
    glyphs_ = std::make_shared<Texture>(std::move(glyphs), "text");
  }
  if (pad > 0) {
    if (outline_) {
      outline_->Replace(std::move(outline));
    } else {
      outline_ = std::make_shared<Texture>(std::move(outline), "text-outline");
    }
  } else {
    outline_.reset();
  }
  key_ = key;
}

float TextSprite::ChooseFontSize(std::string_view text, const TextLook& look, Rect screenRect, float unitScale,
                                 float density) {
  if (!look.autoSize) return look.fontSize;
  AutoKey autoKey{std::string(text), look,   static_cast<int>(screenRect.width), static_cast<int>(screenRect.height),
                  unitScale,         density};
  if (autoKey == autoKey_) return autoSize_;
  float pixelsPerUnit = unitScale * density;
  int wrap = look.wordWrap ? static_cast<int>(screenRect.width * density) : 0;
  auto fits = [&](float size) {
    TextLayout layout = LayoutText(text, look.bold, std::max(1, static_cast<int>(std::lround(size * pixelsPerUnit))),
                                   wrap, look.lineSpacing);
    // A size that fits only by breaking a word is too big: a smaller one keeps the words whole.
    return !layout.splitsWord && !layout.separatesNumber && layout.width <= screenRect.width * density + 0.5f &&
           layout.height <= screenRect.height * density + 0.5f;
  };
  float chosen = std::min(look.fontSizeMin, look.fontSize);
  if (fits(look.fontSize)) {
    chosen = look.fontSize;
  } else {
    // Whole canvas units between the minimum and the preferred size.
    int low = static_cast<int>(std::ceil(std::min(look.fontSizeMin, look.fontSize)));
    int high = static_cast<int>(std::floor(look.fontSize));
    while (low < high) {
      int middle = (low + high + 1) / 2;
      if (fits(static_cast<float>(middle))) {
        low = middle;
      } else {
        high = middle - 1;
      }
    }
    chosen = std::max(static_cast<float>(low), std::min(look.fontSizeMin, look.fontSize));
  }
  autoKey_ = std::move(autoKey);
  autoSize_ = chosen;
  return chosen;
}

void TextSprite::Prepare(std::string_view text, const TextLook& look, Rect screenRect, float unitScale, float density) {
  density = density > 0 ? density : 1;
  drawDensity_ = density;
  usedFontSize_ = ChooseFontSize(text, look, screenRect, unitScale, density);
  float pixelsPerUnit = unitScale * density;
  Key key;
  key.text = std::string(text);
  key.pixelSize = std::max(1, static_cast<int>(std::lround(usedFontSize_ * pixelsPerUnit)));
  key.bold = look.bold;
  key.wrapWidth = look.wordWrap ? std::max(1, static_cast<int>(screenRect.width * density)) : 0;
  key.horizontal = HorizontalIndex(look.alignment);
  key.outlinePixels =
      look.outline ? std::max(1, static_cast<int>(std::lround(look.outline->width * pixelsPerUnit))) : 0;
  key.lineSpacing = look.lineSpacing;
  key.ellipsisWidth = look.ellipsis ? std::max(1, static_cast<int>(screenRect.width * density)) : 0;
  if (!glyphs_ || !(key == key_)) Render(key);

  // Place the block in the rectangle; the outline's padding sits outside the block.
  float blockWidth = layout_.width / density;
  float blockHeight = layout_.height / density;
  int horizontal = HorizontalIndex(look.alignment);
  int vertical = VerticalIndex(look.alignment);
  float x = screenRect.x;
  if (horizontal == 1) x = screenRect.x + (screenRect.width - blockWidth) * 0.5f;
  if (horizontal == 2) x = screenRect.x + screenRect.width - blockWidth;
  float y = screenRect.y;
  if (vertical == 0) y = screenRect.y + screenRect.height - blockHeight;
  if (vertical == 1) y = screenRect.y + (screenRect.height - blockHeight) * 0.5f;
  // Whole pixels keep the glyphs sharp.
  x = std::round(x * density) / density;
  y = std::round(y * density) / density;
  blockRect_ = {x, y, blockWidth, blockHeight};

  float lastWidth = layout_.lines.empty() ? 0 : layout_.lines.back().width / density;
  float lineStart = x;
  if (horizontal == 1) lineStart = x + (blockWidth - lastWidth) * 0.5f;
  if (horizontal == 2) lineStart = x + blockWidth - lastWidth;
  // The last line's bottom is the block's bottom.
  lastLineEnd_ = {lineStart + lastWidth, y};
  int lineCount = static_cast<int>(layout_.lines.size());
  lineHeight_ = lineCount > 0 ? (layout_.height - layout_.lineSkip * (lineCount - 1)) / density : 0;
}

void TextSprite::Draw(Painter& painter, std::string_view text, const TextLook& look, Rect screenRect, float unitScale,
                      float density, Color color) {
  Prepare(text, look, screenRect, unitScale, density);
  if (!glyphs_ || layout_.lines.empty()) return;
  float pad = outlinePad_ / drawDensity_;
  Rect source{0, 0, static_cast<float>(glyphs_->width()), static_cast<float>(glyphs_->height())};
  Rect destination{blockRect_.x - pad, blockRect_.y - pad, glyphs_->width() / drawDensity_,
                   glyphs_->height() / drawDensity_};
  auto withAlpha = [&](Color effect) { return Color{effect.r, effect.g, effect.b, effect.a * color.a}; };
  if (look.shadow) {
    Rect shadowRect = destination;
    shadowRect.x += look.shadow->offset.x * unitScale;
    shadowRect.y += look.shadow->offset.y * unitScale;
    painter.DrawTexture(*glyphs_, source, shadowRect, 0, {0.5f, 0.5f}, withAlpha(look.shadow->color));
  }
  if (outline_) painter.DrawTexture(*outline_, source, destination, 0, {0.5f, 0.5f}, withAlpha(look.outline->color));
  painter.DrawTexture(*glyphs_, source, destination, 0, {0.5f, 0.5f}, color);
}

}  // namespace bq

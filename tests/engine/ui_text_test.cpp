// Text labels: the font family is found, text renders without a display, textures are cached
// until the text or its look change, wrapping, alignment and auto-size.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/World.h"
#include "engine/graphics/Painter.h"
#include "engine/ui/FontLibrary.h"
#include "engine/ui/Ui.h"

namespace bq {
namespace {

// Records the textures drawn (destination and tint).
class RecordingPainter : public Painter {
 public:
  // The texture is kept by address only, so an entry is good just as long as the label keeps that
  // texture. Read its pixels before drawing the label again with another look or scale.
  struct Draw {
    const Texture* texture;
    Rect destination;
    Color tint;
  };
  std::vector<Draw> draws;
  // Only the destination and the tint are kept. The source rectangle and the other arguments are
  // dropped, so no test built on this painter can check them.
  void DrawTexture(const Texture& texture, Rect, Rect destination, float, Vec2, Color tint, bool) override {
    draws.push_back({&texture, destination, tint});
  }
  // The remaining operations do nothing, which keeps `draws` a list of plain textures: a test can
  // count the layers of a label without fills or clips getting in between.
  void DrawNineSlice(const Texture&, NineSlice, Rect, Color) override {}
  void FillRect(Rect, Color) override {}
  void FillRoundedRect(Rect, float, Color) override {}
  void DrawLine(Vec2, Vec2, Color) override {}
  void SetClip(std::optional<Rect>) override {}
};

// Alpha coverage of a texture: how many pixels carry ink.
int InkedPixels(const Texture& texture) {
  int count = 0;
  const Image& image = texture.image();
  for (int y = 0; y < image.height; ++y) {
    // Byte 3 of a pixel is its alpha. Only more than about half coverage counts as ink, so 129
    // counts and 128 does not, and the faint pixels on smoothed glyph edges are left out.
    for (int x = 0; x < image.width; ++x) count += image.Pixel(x, y)[3] > 128 ? 1 : 0;
  }
  return count;
}

// A canvas with one black label, drawn through the real UiSystem into a RecordingPainter, so the
// tests can check the texture, place and tint of the label without a window. Tests change `label`,
// call DrawLabel, then look at the returned draw or at the layout and counters kept by
// `label->sprite()`. Tests of line breaking alone skip the label and call LayoutText directly.
class UiText : public ::testing::Test {
 protected:
  // `ui` is a reference to a system the world takes over, so `world` has to be declared, and
  // thereby constructed, before it.
  UiText() : ui(world.AddSystem(std::make_unique<UiSystem>(world))) {
    canvas = &CreateCanvas(world, "Canvas");
    label = &CreateLabel(world, "tmpPlayer1", canvas->transform(), "Player 1", 28, Color::Black());
    // Tests that leave `sizeDelta` alone work in this 300 x 60 box; the limit of 300.5 in the
    // first auto-size test comes from here.
    label->rectTransform()->Place({0, 0}, {300, 60}, {100, 100});
  }
  // Draws the whole UI afresh and returns the last texture drawn. For a label with a shadow or an
  // outline that is the glyph layer, as those are drawn before it. When nothing was drawn the test
  // is marked failed but goes on with an empty Draw whose texture is null, so check the texture
  // before using it.
  RecordingPainter::Draw DrawLabel() {
    painter.draws.clear();
    ui.Draw(painter);
    EXPECT_FALSE(painter.draws.empty());
    return painter.draws.empty() ? RecordingPainter::Draw{} : painter.draws.back();
  }

  World world;
  UiSystem& ui;
  GameObject* canvas = nullptr;
  Text* label = nullptr;
  RecordingPainter painter;
};

// Compares only a part of each path, so the folder may differ between machines, but the DejaVu
// Sans fonts must be there for the text tests to mean anything.
TEST(UiFonts, DejaVuSansRegularAndBoldAreFound) {
  const std::string& regular = FontLibrary::Shared().FontPath(false);
  const std::string& bold = FontLibrary::Shared().FontPath(true);
  EXPECT_NE(std::string::npos, regular.find("DejaVuSans")) << regular;
  EXPECT_NE(std::string::npos, bold.find("Bold")) << bold;
  EXPECT_NE(nullptr, FontLibrary::Shared().Font(false, 20));
}

TEST_F(UiText, RendersGlyphsWithoutADisplayAndDrawsThemInTheLabelsColour) {
  RecordingPainter::Draw draw = DrawLabel();
  ASSERT_NE(nullptr, draw.texture);
  EXPECT_GT(InkedPixels(*draw.texture), 100);
  EXPECT_EQ(Color::Black(), draw.tint);
  // Centred in its rectangle.
  Rect rect = label->rectTransform()->ScreenRect();
  EXPECT_NEAR(rect.Center().x, draw.destination.Center().x, 1.0f);
  EXPECT_NEAR(rect.Center().y, draw.destination.Center().y, 1.0f);
  // Rules out a texture stretched over the whole rectangle, which would pass both centre checks as
  // well.
  EXPECT_LT(draw.destination.width, rect.width);
}

// RenderCount is a running total for the label, so the expected values 1, 2, 3, 4 depend on the
// order of the steps: a new step that renders shifts every number after it. The count is read
// after a draw, since that is when a changed label has to be rendered again.
TEST_F(UiText, RendersAgainOnlyWhenTextOrLookChange) {
  DrawLabel();
  EXPECT_EQ(1, label->sprite().RenderCount());
  DrawLabel();
  label->color = Color::White();  // a colour is a tint, not a new texture
  DrawLabel();
  EXPECT_EQ(1, label->sprite().RenderCount());
  // Setting the text it already has must not count as a change.
  label->SetText("Player 1");
  DrawLabel();
  EXPECT_EQ(1, label->sprite().RenderCount());

  label->SetText("Player 2");
  DrawLabel();
  EXPECT_EQ(2, label->sprite().RenderCount());
  // `look` is written directly, with no setter that could note the change, so the label has to
  // find out at the draw that its look is no longer the one it rendered.
  label->look.bold = true;
  DrawLabel();
  EXPECT_EQ(3, label->sprite().RenderCount());
  label->look.fontSize = 40;
  DrawLabel();
  EXPECT_EQ(4, label->sprite().RenderCount());
}

TEST_F(UiText, WordWrapBreaksLongTextIntoLinesWithinTheWidth) {
  label->look.wordWrap = true;
  label->rectTransform()->sizeDelta = {200, 300};
  label->SetText("Tap when you are ready to place the next piece");
  RecordingPainter::Draw wrapped = DrawLabel();
  // Half a pixel of slack for rounding; the other width limits on drawn labels allow the same.
  EXPECT_LE(wrapped.destination.width, 200.5f);
  label->look.wordWrap = false;
  RecordingPainter::Draw oneLine = DrawLabel();
  EXPECT_GT(oneLine.destination.width, 200.0f);
  // Two lines would be about twice as high as one, so more than 2.5 times means the text took at
  // least three.
  EXPECT_GT(wrapped.destination.height, oneLine.destination.height * 2.5f);
}

TEST_F(UiText, NewlinesAndUtf8AreLaidOut) {
  // A wrapping width of 0 turns wrapping off, so the two lines come from the newline alone.
  TextLayout layout = LayoutText("Größe\nÉté ñ", false, 24, 0, 1.0f);
  ASSERT_EQ(2u, layout.lines.size());
  EXPECT_EQ("Größe", layout.lines[0].text);
  EXPECT_GT(layout.lines[0].width, 0);
  // A word wider than the line is split between characters.
  TextLayout split = LayoutText("Unbreakablewordhere", false, 24, 60, 1.0f);
  EXPECT_GT(split.lines.size(), 2u);
  for (const auto& line : split.lines) EXPECT_LE(line.width, 60);
}

// Measures a text unwrapped, with the same font settings as the LayoutText calls in the tests
// below. Wrapping widths are derived from it instead of being written as pixel numbers, so the
// cases hold whatever the exact glyph widths are. Change the size or scale here and in those calls
// together.
int WidthOf(const std::string& text) { return LayoutText(text, false, 24, 0, 1.0f).width; }

// One text, the width to wrap it at, and the result expected. An empty `lines` means the exact
// lines are not compared, only the two flags.
struct BreakCase {
  const char* text;
  std::string fitsOneLine;  // the wrapping width is this text's width (plus a pixel)
  std::vector<std::string> lines;
  // Whether a word had to be cut between two characters because it is wider than a line.
  bool splitsWord;
  // Whether a wrap parted a number from the word it belongs to, before or after it.
  bool separatesNumber;
};

// Each width is chosen to end a line at a telling spot. "Giocatore 1: 88   Giocatore" would fit,
// but the line would then end with a word whose number "2:" comes next, so the break moves back
// before that word and the three spaces there vanish. "Spieler 1 gewinn" is one letter short of
// the whole word, so "gewinnt" goes down uncut.
TEST_F(UiText, LineBreaksKeepWordsAndNumbersWholeAndReportWhenTheyCannot) {
  const BreakCase cases[] = {
      {"Tap when ready", "Tap when", {"Tap when", "ready"}, false, false},
      // The number goes along with the word it belongs to.
      {"Giocatore 1: 88   Giocatore 2: 88",
       "Giocatore 1: 88   Giocatore",
       {"Giocatore 1: 88", "Giocatore 2: 88"},
       false,
       false},
      {"Spieler 1 gewinnt", "Spieler 1 gewinn", {"Spieler 1", "gewinnt"}, false, false},
      // A number that counts the word after it, cut from that word: in brackets, after a colon.
      {"Turn clock (2 players)", "Turn clock (2", {"Turn clock (2", "players)"}, false, true},
      {"Zeit: 20 Sekunden", "Zeit: 20 Sekun", {"Zeit: 20", "Sekunden"}, false, true},
      // A number closing its phrase may end a line.
      {"Spieler 1: Max", "Spieler 1:", {"Spieler 1:", "Max"}, false, false},
      // Word and number together are wider than the line: parted, and said so.
      {"Player 2", "Player", {"Player", "2"}, false, true},
      {"Unbreakablewordhere", "Unbreak", {}, true, false},
  };
  for (const BreakCase& c : cases) {
    SCOPED_TRACE(c.text);
    // The extra pixel makes sure the measured text itself still fits, so the break falls after it
    // and not inside it through rounding.
    TextLayout layout = LayoutText(c.text, false, 24, WidthOf(c.fitsOneLine) + 1, 1.0f);
    if (!c.lines.empty()) {
      std::vector<std::string> lines;
      for (const auto& line : layout.lines) lines.push_back(line.text);
      EXPECT_EQ(c.lines, lines);
      // None of the texts holds a newline, so every break was made by wrapping: two lines mean one
      // break, three lines two.
      EXPECT_EQ(static_cast<int>(c.lines.size()) - 1, layout.wrapBreaks);
    }
    EXPECT_EQ(c.splitsWord, layout.splitsWord);
    EXPECT_EQ(c.separatesNumber, layout.separatesNumber);
  }
}

struct AlignmentCase {
  TextAnchor anchor;
  int horizontal;  // -1 left edge, 0 centre, 1 right edge
  int vertical;    // 1 top edge, 0 middle, -1 bottom edge
};

TEST_F(UiText, NineAlignmentsPlaceTheBlockInTheRectangle) {
  const AlignmentCase cases[] = {
      {TextAnchor::UpperLeft, -1, 1},  {TextAnchor::UpperCenter, 0, 1},  {TextAnchor::UpperRight, 1, 1},
      {TextAnchor::MiddleLeft, -1, 0}, {TextAnchor::MiddleCenter, 0, 0}, {TextAnchor::MiddleRight, 1, 0},
      {TextAnchor::LowerLeft, -1, -1}, {TextAnchor::LowerCenter, 0, -1}, {TextAnchor::LowerRight, 1, -1},
  };
  label->rectTransform()->sizeDelta = {400, 200};
  // Taken after the resize, and once for all nine cases, since the alignment moves the text block
  // and not the rectangle.
  Rect rect = label->rectTransform()->ScreenRect();
  for (const auto& alignment : cases) {
    SCOPED_TRACE(static_cast<int>(alignment.anchor));
    label->look.alignment = alignment.anchor;
    Rect block = DrawLabel().destination;
    // The origin is the lower left corner and y grows upwards, so the top edge is `rect.y +
    // rect.height`. With a rectangle 400 wide and a block 120 wide, the block starts at `rect.x`
    // for left, 140 further for centre and 280 further for right.
    float expectedX = alignment.horizontal < 0    ? rect.x
                      : alignment.horizontal == 0 ? rect.x + (rect.width - block.width) / 2
                                                  : rect.x + rect.width - block.width;
    float expectedY = alignment.vertical > 0    ? rect.y + rect.height - block.height
                      : alignment.vertical == 0 ? rect.y + (rect.height - block.height) / 2
                                                : rect.y;
    EXPECT_NEAR(expectedX, block.x, 1.0f);
    EXPECT_NEAR(expectedY, block.y, 1.0f);
  }
}

TEST_F(UiText, AutoSizeShrinksTheFontUntilTheTextFits) {
  label->look.wordWrap = false;
  label->look.fontSize = 40;
  label->SetText("A rather long line of text for this label");
  DrawLabel();
  // Without auto-size the preferred size is kept even though the text is wider than the label.
  EXPECT_EQ(40, label->sprite().UsedFontSize());
  label->look.autoSize = true;
  label->look.fontSizeMin = 8;
  Rect block = DrawLabel().destination;
  EXPECT_LT(label->sprite().UsedFontSize(), 40);
  // The minimum is a floor for shrinking; this text has to fit the 300 wide label before reaching
  // it or exactly at it.
  EXPECT_GE(label->sprite().UsedFontSize(), 8);
  EXPECT_LE(block.width, 300.5f);
}

// With word wrap on, size 40 would seem to fit as soon as "Bestenliste" is split over two lines.
// Auto-size therefore has to treat a split word as not fitting and go on shrinking towards 8 until
// the word stands whole within the 120.
TEST_F(UiText, AutoSizeShrinksRatherThanBreakAWord) {
  // Tall enough for the word broken over two lines at the preferred size, not wide enough whole.
  label->rectTransform()->sizeDelta = {120, 300};
  label->look.wordWrap = true;
  label->look.fontSize = 40;
  label->look.fontSizeMin = 8;
  label->look.autoSize = true;
  label->SetText("Bestenliste");
  Rect block = DrawLabel().destination;
  EXPECT_LT(label->sprite().UsedFontSize(), 40);
  EXPECT_FALSE(label->sprite().Layout().splitsWord);
  EXPECT_EQ(1u, label->sprite().Layout().lines.size());
  EXPECT_LE(block.width, 120.5f);
}

// The label first shrinks from 24 down to 12, and only a text still too wide at 12 is cut. The cut
// affects the layout alone: `label->text()` keeps returning the full string.
TEST_F(UiText, AnEllipsisCutsWhatIsTooWideEvenAtTheSmallestSizeAndOnlyThat) {
  label->rectTransform()->sizeDelta = {160, 48};
  label->look.wordWrap = false;
  label->look.fontSize = 24;
  label->look.fontSizeMin = 12;
  label->look.autoSize = true;
  label->look.ellipsis = true;
  struct Case {
    std::string text;
    bool cut;
  };
  const Case cases[] = {
      {"Alice", false},
      // Fits once shrunk: shrinking comes first.
      {"Maximilian Ober", false},
      {std::string(20, 'W'), true},
      {"\u00c9l\u00e9onore-Fran\u00e7oise de la Tour", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    label->SetText(c.text);
    Rect block = DrawLabel().destination;
    const TextLayout& layout = label->sprite().Layout();
    ASSERT_EQ(1u, layout.lines.size());
    EXPECT_EQ(c.cut, layout.ellipsized);
    EXPECT_LE(block.width, 160.5f) << "inside its box either way";
    EXPECT_EQ(c.text, label->text()) << "the text itself stays whole";
    if (c.cut) {
      EXPECT_EQ(12, label->sprite().UsedFontSize()) << "cut only at the smallest size";
      const std::string& shown = layout.lines[0].text;
      // Guards the `size() - 3` below, which would wrap around for a shorter string, and asks for
      // some text before the ellipsis.
      ASSERT_GT(shown.size(), 3u);
      // The ellipsis is one character but three bytes in UTF-8, and `substr` and `size` count
      // bytes.
      EXPECT_EQ("\u2026", shown.substr(shown.size() - 3)) << shown;
      // `rfind` with position 0 can only match at the very start, so this is a test for a prefix.
      EXPECT_EQ(0u, c.text.rfind(shown.substr(0, shown.size() - 3), 0)) << "the start of the text, then the ellipsis";
      // At least nine bytes, three of them the ellipsis, so six or more bytes of the text are
      // left.
      EXPECT_GT(shown.size(), 8u) << "as much as fits, not a stub";
    } else {
      EXPECT_EQ(c.text, layout.lines[0].text);
    }
  }
}

// A centred paragraph on two lines is broken where the lines are closest in width, never
// parting a number from its word; more lines, and other alignments, keep the greedy breaks.
TEST_F(UiText, BalancedLinesFillTwoLinesEvenlyAndKeepNumbersWithTheirWords) {
  struct BalanceCase {
    const char* text;
    const char* greedyFirstLine;  // the wrapping width is this line's width (plus a pixel)
    std::vector<std::string> balanced;
  };
  // In the last case the greedy break gives "Joueur 2 pose la" and "pièce". Balancing moves "pose
  // la" down for lines of similar width, but stops before the "2", which has to stay with
  // "Joueur".
  const BalanceCase cases[] = {
      {"Maximilian, du bist dran!", "Maximilian, du bist", {"Maximilian,", "du bist dran!"}},
      {"Touche quand tu es prêt", "Touche quand tu es", {"Touche quand", "tu es prêt"}},
      // The even break would leave "2" alone at the start of the second line.
      {"Joueur 2 pose la pièce", "Joueur 2 pose la", {"Joueur 2", "pose la pièce"}},
  };
  for (const BalanceCase& c : cases) {
    SCOPED_TRACE(c.text);
    int wrap = WidthOf(c.greedyFirstLine) + 1;
    TextLayout greedy = LayoutText(c.text, false, 24, wrap, 1.0f);
    ASSERT_EQ(2u, greedy.lines.size());
    EXPECT_EQ(c.greedyFirstLine, greedy.lines[0].text);
    // The last argument asks for balanced lines; the 0 before it is the ellipsis width, with 0
    // meaning that nothing is cut.
    TextLayout balanced = LayoutText(c.text, false, 24, wrap, 1.0f, 0, true);
    std::vector<std::string> lines;
    for (const auto& line : balanced.lines) lines.push_back(line.text);
    EXPECT_EQ(c.balanced, lines);
    // Balancing may only move the one break there is: the block must not grow wider than the
    // greedy one, and no line may be added.
    EXPECT_LE(balanced.width, greedy.width);
    EXPECT_FALSE(balanced.separatesNumber);
    EXPECT_EQ(1, balanced.wrapBreaks);
  }
  // Three lines: left as they are.
  int narrow = WidthOf("Maximilian,") + 1;
  TextLayout three = LayoutText("Maximilian, du bist dran!", false, 24, narrow, 1.0f);
  TextLayout threeBalanced = LayoutText("Maximilian, du bist dran!", false, 24, narrow, 1.0f, 0, true);
  ASSERT_GT(three.lines.size(), 2u);
  ASSERT_EQ(three.lines.size(), threeBalanced.lines.size());
  for (std::size_t at = 0; at < three.lines.size(); ++at) EXPECT_EQ(three.lines[at].text, threeBalanced.lines[at].text);
}

TEST_F(UiText, ANameKeptWithoutBreaksStaysOnOneLineAndIsCutRatherThanBrokenWhenTooWide) {
  // The returned name holds no plain space, so it differs from the literal. The expected lines
  // below are put together from `name` for that reason; comparing with the original spelling would
  // fail.
  const std::string name = WithoutBreaks("Maximilian Oberhuber");
  EXPECT_EQ(std::string::npos, name.find(' '));
  const std::string sentence = "It is " + name + "'s turn now";
  int wrap = WidthOf("It is Maximilian") + 1;
  TextLayout plain = LayoutText("It is Maximilian Oberhuber's turn now", false, 24, wrap, 1.0f);
  ASSERT_GT(plain.lines.size(), 1u);
  EXPECT_EQ("It is Maximilian", plain.lines[0].text) << "a plain space breaks inside the name";
  // Measured with the converted name, whose joining character need not be as wide as a plain
  // space.
  TextLayout kept = LayoutText(sentence, false, 24, WidthOf("It is " + name + "'s") + 1, 1.0f);
  std::vector<std::string> lines;
  for (const auto& line : kept.lines) lines.push_back(line.text);
  EXPECT_EQ((std::vector<std::string>{"It is " + name + "'s", "turn now"}), lines);

  // Wider than the line: with the ellipsis the name is cut at the line's end, not broken over two.
  int narrow = WidthOf("Maximilian") + 1;
  // With no ellipsis width, a name that may not be broken at its space is split between characters
  // like any overlong word.
  TextLayout broken = LayoutText(sentence, false, 24, narrow, 1.0f);
  EXPECT_TRUE(broken.splitsWord);
  // The sixth argument is the width at which an overlong piece is cut. The rest of the name, with
  // its "'s", is dropped, and the text goes on with "turn now" on a line of its own.
  TextLayout cut = LayoutText(sentence, false, 24, narrow, 1.0f, narrow);
  EXPECT_FALSE(cut.splitsWord);
  EXPECT_TRUE(cut.ellipsized);
  ASSERT_EQ(3u, cut.lines.size());
  EXPECT_EQ("It is", cut.lines[0].text);
  const std::string& shownName = cut.lines[1].text;
  EXPECT_EQ(0u, shownName.rfind("Maxim", 0)) << shownName;
  EXPECT_EQ("\u2026", shownName.substr(shownName.size() - 3)) << shownName;
  EXPECT_EQ("turn now", cut.lines[2].text);
  for (const auto& line : cut.lines) EXPECT_LE(line.width, narrow);
}

// One draw per layer, back to front. The order matters, as DrawLabel takes the last one for the
// glyphs.
TEST_F(UiText, OutlineAndShadowDrawBehindTheGlyphs) {
  label->look.outline = TextOutline{Color::White(), 2};
  label->look.shadow = TextShadow{Color{0, 0, 0, 0.5f}, {2, -2}};
  DrawLabel();
  ASSERT_EQ(3u, painter.draws.size());
  EXPECT_EQ((Color{0, 0, 0, 0.5f}), painter.draws[0].tint);  // shadow first
  EXPECT_EQ(Color::White(), painter.draws[1].tint);          // outline
  EXPECT_EQ(Color::Black(), painter.draws[2].tint);          // glyphs on top
  // The shadow is the same block moved by its offset, here 2 to the right.
  EXPECT_NEAR(painter.draws[2].destination.x + 2, painter.draws[0].destination.x, 1e-3f);
  // The outline reaches 2 beyond the glyphs, so its texture must carry more ink than theirs.
  EXPECT_GT(InkedPixels(*painter.draws[1].texture), InkedPixels(*painter.draws[2].texture));
}

TEST_F(UiText, ScaledCanvasRendersLargerGlyphs) {
  RecordingPainter::Draw small = DrawLabel();
  ASSERT_NE(small.texture, nullptr);
  // Counted before the next draw, which renders the label anew and may drop the texture `small`
  // points to.
  int smallInk = InkedPixels(*small.texture);
  ui.SetScreenSize({1080, 1920});
  RecordingPainter::Draw large = DrawLabel();
  ASSERT_NE(large.texture, nullptr);
  // Ink grows with the square of the scale: twice the size gives about four times the pixels, and
  // asking for three leaves room for edges.
  EXPECT_GT(InkedPixels(*large.texture), smallInk * 3);
  // The texture is as wide as the place it is drawn to, so the glyphs were rendered at the larger
  // size and not stretched.
  EXPECT_NEAR(large.texture->width(), large.destination.width, 1.0f);
}

}  // namespace
}  // namespace bq

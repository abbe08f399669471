// The pieces are told apart by shape and outline, not by colour alone: every piece's silhouette
// is edged by a dark outline (it stands out on any background and beside any other piece), and
// any two pieces whose colours run together for a colour-blind player (protanopia, deuteranopia,
// tritanopia, simulated as Machado, Oliveira and Fernandes 2009 at full severity) have clearly
// different silhouettes. Read from the shipped art (scenes/data/pieces.json and its pictures).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/platform/Image.h"
#include "engine/platform/Paths.h"

namespace bq {
namespace {

using Rgb = std::array<double, 3>;
using Matrix = std::array<Rgb, 3>;

double Linear(std::uint8_t channel) {
  double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const Rgb& linear) { return 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2]; }

Rgb Apply(const Matrix& m, const Rgb& c) {
  Rgb out{};
  for (int row = 0; row < 3; ++row)
    out[row] = std::clamp(m[row][0] * c[0] + m[row][1] * c[1] + m[row][2] * c[2], 0.0, 1.0);
  return out;
}

// CIE L*a*b* (D65) of a linear sRGB colour.
Rgb Lab(const Rgb& c) {
  const Matrix toXyz{{{0.4124, 0.3576, 0.1805}, {0.2126, 0.7152, 0.0722}, {0.0193, 0.1192, 0.9505}}};
  Rgb xyz = Apply(toXyz, c);
  const Rgb white{0.95047, 1.0, 1.08883};
  auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
  double fx = f(xyz[0] / white[0]), fy = f(xyz[1] / white[1]), fz = f(xyz[2] / white[2]);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

double Distance(const Rgb& a, const Rgb& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

struct Vision {
  const char* name;
  Matrix simulate;  // linear RGB
};
const Vision VISIONS[] = {
    {"normal", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
    {"protanopia",
     {{{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}}},
    {"deuteranopia",
     {{{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}}},
    {"tritanopia",
     {{{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}}},
};

// The silhouettes' grid: GRID x GRID cells of CELL texture pixels, more than the largest piece.
constexpr int GRID = 56;
constexpr int CELL = 4;
std::size_t Cell(int x, int y) { return static_cast<std::size_t>(y) * GRID + static_cast<std::size_t>(x); }
constexpr std::uint8_t OPAQUE = 128;
// Darker than this (relative luminance) counts as outline.
constexpr double OUTLINE_LUMINANCE = 0.06;

struct PieceLook {
  std::string name;
  Rgb meanFill{};                // linear RGB of the opaque pixels that are not outline
  std::vector<bool> silhouette;  // GRID x GRID, the opaque area at its size, centred
  double outlinedEdgeShare = 0;  // silhouette edge pixels with outline within 3 pixels inward
};

PieceLook Examine(const std::string& name, const Image& image) {
  PieceLook look;
  look.name = name;
  auto opaque = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < image.width && y < image.height && image.Pixel(x, y)[3] >= OPAQUE;
  };
  auto dark = [&](int x, int y) {
    const std::uint8_t* p = image.Pixel(x, y);
    return Luminance({Linear(p[0]), Linear(p[1]), Linear(p[2])}) < OUTLINE_LUMINANCE;
  };
  int left = image.width, right = -1, top = image.height, bottom = -1;
  int fillCount = 0, edges = 0, outlined = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (!opaque(x, y)) continue;
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
      const std::uint8_t* p = image.Pixel(x, y);
      if (!dark(x, y)) {
        for (int c = 0; c < 3; ++c) look.meanFill[static_cast<std::size_t>(c)] += Linear(p[c]);
        ++fillCount;
      }
      bool edge = !opaque(x - 1, y) || !opaque(x + 1, y) || !opaque(x, y - 1) || !opaque(x, y + 1);
      if (!edge) continue;
      ++edges;
      bool found = false;
      for (int dy = -3; dy <= 3 && !found; ++dy) {
        for (int dx = -3; dx <= 3 && !found; ++dx) found = opaque(x + dx, y + dy) && dark(x + dx, y + dy);
      }
      outlined += found ? 1 : 0;
    }
  }
  if (fillCount > 0) {
    for (double& c : look.meanFill) c /= fillCount;
  }
  look.outlinedEdgeShare = edges > 0 ? static_cast<double>(outlined) / edges : 0;
  // The silhouette at its size in the game (every piece is drawn at the same pixels per unit),
  // centred, sampled every CELL pixels: a player tells pieces apart by size as well as by outline.
  double centreX = (left + right) / 2.0, centreY = (top + bottom) / 2.0;
  look.silhouette.resize(GRID * GRID);
  for (int gy = 0; gy < GRID; ++gy) {
    for (int gx = 0; gx < GRID; ++gx) {
      int x = static_cast<int>(std::floor(centreX + (gx + 0.5 - GRID / 2.0) * CELL));
      int y = static_cast<int>(std::floor(centreY + (gy + 0.5 - GRID / 2.0) * CELL));
      look.silhouette[Cell(gx, gy)] = opaque(x, y);
    }
  }
  return look;
}

// How much two silhouettes overlap, as the share of their union (the best of the shape as drawn
// and mirrored, since a player sees both).
double Overlap(const PieceLook& a, const PieceLook& b) {
  double best = 0;
  for (bool mirrored : {false, true}) {
    int both = 0, either = 0;
    for (int y = 0; y < GRID; ++y) {
      for (int x = 0; x < GRID; ++x) {
        bool inA = a.silhouette[Cell(x, y)];
        bool inB = b.silhouette[Cell(mirrored ? GRID - 1 - x : x, y)];
        both += inA && inB ? 1 : 0;
        either += inA || inB ? 1 : 0;
      }
    }
    best = std::max(best, either > 0 ? static_cast<double>(both) / either : 1.0);
  }
  return best;
}

std::vector<PieceLook> ShippedPieces() {
  std::ifstream file(GameDataFolder() / "pieces.json");
  nlohmann::json catalogue = nlohmann::json::parse(file, nullptr, false);
  std::vector<PieceLook> pieces;
  if (catalogue.is_discarded()) {
    ADD_FAILURE() << "pieces.json is missing or not JSON";
    return pieces;
  }
  for (const auto& entry : catalogue) {
    std::string sprite = entry.at("sprite").get<std::string>();
    auto image = LoadPng((GameDataFolder() / sprite).string());
    if (!image) {
      ADD_FAILURE() << sprite << ": " << image.ErrorMessage();
      continue;
    }
    pieces.push_back(Examine(entry.at("name").get<std::string>(), image.Value()));
  }
  return pieces;
}

// Colours closer than this (CIE76 delta E) are hard to tell apart at a glance; silhouettes that
// overlap more than this are the same outline to a quick look.
constexpr double SAME_COLOUR = 12;
constexpr double SAME_SHAPE = 0.8;

TEST(PieceLegibility, EveryPieceHasADarkOutlineAndPiecesOfLikeColourHaveUnlikeShapes) {
  std::vector<PieceLook> pieces = ShippedPieces();
  ASSERT_GE(pieces.size(), 2u);
  for (const PieceLook& piece : pieces) {
    EXPECT_GT(piece.outlinedEdgeShare, 0.97) << piece.name << ": its silhouette is not edged by an outline all round";
  }
  // Pairs alike in colour, and of those the pair whose silhouettes are the most alike.
  int colourClashes = 0;
  double closestShape = 0;
  std::string closest;
  for (const Vision& vision : VISIONS) {
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      for (std::size_t j = i + 1; j < pieces.size(); ++j) {
        double colour =
            Distance(Lab(Apply(vision.simulate, pieces[i].meanFill)), Lab(Apply(vision.simulate, pieces[j].meanFill)));
        double shape = Overlap(pieces[i], pieces[j]);
        if (colour < SAME_COLOUR) {
          ++colourClashes;
          if (shape > closestShape) {
            closestShape = shape;
            closest = std::string(vision.name) + ": " + pieces[i].name + " and " + pieces[j].name;
          }
        }
        EXPECT_FALSE(colour < SAME_COLOUR && shape > SAME_SHAPE)
            << vision.name << ": " << pieces[i].name << " and " << pieces[j].name
            << " differ neither in colour (delta E " << colour << ") nor in shape (overlap " << shape << ")";
      }
    }
  }
  RecordProperty("colourClashes", colourClashes);
  RecordProperty("closestShapeAmongThem", closest + " " + std::to_string(closestShape));
}

// The check itself: a piece and a recoloured copy of it are caught, a piece and another shape of
// the same colour are not.
TEST(PieceLegibility, TheShapeCheckTellsACopyFromAnotherShape) {
  Image square(40, 40, 4), bar(40, 40, 4);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      bool inSquare = x >= 4 && x < 36 && y >= 4 && y < 36;
      bool inBar = x >= 16 && x < 24 && y >= 2 && y < 38;
      std::uint8_t* s = square.Pixel(x, y);
      std::uint8_t* b = bar.Pixel(x, y);
      s[0] = s[1] = s[2] = 200, s[3] = inSquare ? 255 : 0;
      b[0] = b[1] = b[2] = 200, b[3] = inBar ? 255 : 0;
    }
  }
  PieceLook a = Examine("square", square), b = Examine("bar", bar);
  EXPECT_GT(Overlap(a, a), 0.99);
  EXPECT_LT(Overlap(a, b), 0.5);
  EXPECT_LT(a.outlinedEdgeShare, 0.5) << "a picture without an outline is seen as such";
}

}  // namespace
}  // namespace bq

#pragma once
// The UI's one font family, opened with SDL2_ttf at the pixel sizes text is drawn at. The family
// is found through fontconfig ("DejaVu Sans", regular and bold); when fontconfig offers no DejaVu
// Sans, the Debian paths of fonts-dejavu-core are used. SDL_ttf needs no display, so text renders
// in headless runs and tests too.
//
// Main thread only. Fonts stay open for the life of the program (a small cache, bounded by
// MAX_OPEN_FONTS, closes the least recently used size).
#include <string>

struct _TTF_Font;

namespace bq {

class FontLibrary {
 public:
  static constexpr int MAX_OPEN_FONTS = 32;
  static constexpr const char* FAMILY = "DejaVu Sans";
  static constexpr const char* FALLBACK_REGULAR = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  static constexpr const char* FALLBACK_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

  // The program-wide library.
  static FontLibrary& Shared();

  // The font at `pixelSize` (1..512), or nullptr when no font file could be opened (logged once).
  _TTF_Font* Font(bool bold, int pixelSize);
  // The font file used for the weight ("" when none was found).
  const std::string& FontPath(bool bold);

  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;
  ~FontLibrary();

 private:
  FontLibrary() = default;
  struct Impl;
  Impl* impl_ = nullptr;
  Impl& State();
};

}  // namespace bq

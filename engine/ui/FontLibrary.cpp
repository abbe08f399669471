/*
 * Finds the regular and bold font files once, then serves opened fonts from a list kept in order
 * of last use. Font and FontPath both go through State, which starts SDL_ttf and fills the two
 * paths on the first call; Font then searches the list by weight and size before it opens a file.
 * Returned fonts stay owned here, and a later call that opens another size can close them.
 */
#include "engine/ui/FontLibrary.h"

#include <algorithm>
#include <filesystem>
#include <list>
#include <vector>

#include <SDL_ttf.h>

#include "engine/Log.h"
#include "engine/ui/FontLocator.h"

namespace bq {

struct FontLibrary::Impl {
  struct OpenFont {
    bool bold;
    int pixelSize;
    TTF_Font* font;
  };
  bool initialised = false;
  bool ttfReady = false;
  std::string paths[2];        // regular, bold
  bool syntheticBold = false;  // no bold file: the regular one with SDL_ttf's bold style
  bool reportedMissing = false;
  std::list<OpenFont> open;  // most recently used first
};

FontLibrary& FontLibrary::Shared() {
  static FontLibrary library;
  return library;
}

FontLibrary::~FontLibrary() {
  if (impl_ == nullptr) return;
  for (auto& entry : impl_->open) TTF_CloseFont(entry.font);
  if (impl_->ttfReady) TTF_Quit();
  delete impl_;
}

FontLibrary::Impl& FontLibrary::State() {
  if (impl_ != nullptr) return *impl_;
  impl_ = new Impl;
  impl_->initialised = true;
  if (TTF_WasInit() == 0 && TTF_Init() != 0) {
    Log::Error(std::string("ui: font engine failed to start: ") + TTF_GetError());
  } else {
    impl_->ttfReady = true;
  }
  for (int weight = 0; weight < 2; ++weight) {
    bool bold = weight == 1;
    std::string path = FindSystemFont(FontLibrary::FAMILY, bold);
    if (path.empty()) {
      const char* fallback = bold ? FALLBACK_BOLD : FALLBACK_REGULAR;
      std::error_code error;
      if (std::filesystem::exists(fallback, error)) path = fallback;
    }
    impl_->paths[weight] = path;
  }
  EndFontLookup();
  // Bold requests then open the regular file, and Font adds the bold style to each one it opens.
  if (impl_->paths[1].empty() && !impl_->paths[0].empty()) {
    impl_->paths[1] = impl_->paths[0];
    impl_->syntheticBold = true;
  }
  return *impl_;
}

const std::string& FontLibrary::FontPath(bool bold) { return State().paths[bold ? 1 : 0]; }

TTF_Font* FontLibrary::Font(bool bold, int pixelSize) {
  Impl& state = State();
  if (!state.ttfReady) return nullptr;
  // Clamped before the search, so a request for 600 shares the entry for 512.
  pixelSize = std::clamp(pixelSize, 1, 512);
  for (auto entry = state.open.begin(); entry != state.open.end(); ++entry) {
    if (entry->bold == bold && entry->pixelSize == pixelSize) {
      // Moving the node leaves the iterator valid, so entry can still be read below.
      state.open.splice(state.open.begin(), state.open, entry);
      return entry->font;
    }
  }
  const std::string& path = state.paths[bold ? 1 : 0];
  TTF_Font* font = path.empty() ? nullptr : TTF_OpenFont(path.c_str(), pixelSize);
  if (font == nullptr) {
    // A failure is not cached: later calls with a path try it again, without another log line.
    if (!state.reportedMissing) {
      state.reportedMissing = true;
      Log::Error(std::string("ui: no font for text (") + (path.empty() ? "DejaVu Sans not found" : TTF_GetError()) +
                 ")");
    }
    return nullptr;
  }
  if (bold && state.syntheticBold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
  // Light hinting keeps the glyph shapes of the family at small sizes without the jagged look
  // of full hinting.
  TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  state.open.push_front({bold, pixelSize, font});
  // The new font is at the front, so the one closed here is never the one returned.
  if (static_cast<int>(state.open.size()) > MAX_OPEN_FONTS) {
    TTF_CloseFont(state.open.back().font);
    state.open.pop_back();
  }
  return font;
}

}  // namespace bq

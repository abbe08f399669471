// The browser build's font look-up: there is no font service in a page, so every family is left
// to FontLibrary's fallback paths, where the build packages the game's fonts.
#include "engine/ui/FontLocator.h"

namespace bq {

std::string FindSystemFont(const char*, bool) { return {}; }

void EndFontLookup() {}

}  // namespace bq

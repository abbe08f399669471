#pragma once
// Where the system keeps a font family's file: fontconfig on the desktop; in a browser build the
// page's file system holds only the fonts packaged with the game, at FontLibrary's fallback paths.
#include <string>

namespace bq {

// The file of `family` at the regular or bold weight; "" when the system offers another family,
// another weight or nothing.
std::string FindSystemFont(const char* family, bool bold);

// Called once the library has asked for what it needs: the look-up may drop its caches.
void EndFontLookup();

}  // namespace bq

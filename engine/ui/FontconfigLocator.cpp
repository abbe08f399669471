// The desktop's font look-up: fontconfig.
#include <fontconfig/fontconfig.h>

#include "engine/ui/FontLocator.h"

namespace bq {

// Asks fontconfig for the family at the weight; "" when it offers another family or nothing.
std::string FindSystemFont(const char* family, bool bold) {
  if (!FcInit()) return {};
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  std::string path;
  if (match != nullptr) {
    FcChar8* matchedFamily = nullptr;
    FcChar8* file = nullptr;
    int weight = 0;
    bool sameFamily = FcPatternGetString(match, FC_FAMILY, 0, &matchedFamily) == FcResultMatch &&
                      std::string(reinterpret_cast<const char*>(matchedFamily)) == family;
    bool rightWeight = FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) == FcResultMatch &&
                       (bold ? weight >= FC_WEIGHT_DEMIBOLD : weight < FC_WEIGHT_DEMIBOLD);
    if (sameFamily && rightWeight && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      path = reinterpret_cast<const char*>(file);
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return path;
}

// The two paths are all this program wants from fontconfig: its caches go again at once.
void EndFontLookup() { FcFini(); }

}  // namespace bq

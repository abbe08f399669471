#pragma once
// Checks for names that players choose (room names, nicknames, template and method names).
// The decoder has already made sure they are UTF-8 within the wire limits.

#include <string>

namespace roomservice::server {

// No control characters (they would break log lines and screens): neither C0 and DEL nor
// C1 (U+0080 to U+009F, which UTF-8 writes as 0xC2 0x80 to 0xC2 0x9F; some terminals act
// on them, e.g. U+009B starts an escape sequence).
inline bool HasNoControlCharacters(const std::string& text) {
  for (std::size_t index = 0; index < text.size(); ++index) {
    const auto character = static_cast<unsigned char>(text[index]);
    if (character < 0x20 || character == 0x7F) return false;
    if (character == 0xC2 && index + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[index + 1]);
      if (next >= 0x80 && next <= 0x9F) return false;
    }
  }
  return true;
}

// Letters, digits and underscores, starting with a letter or underscore.
inline bool IsIdentifier(const std::string& text) {
  if (text.empty()) return false;
  for (std::size_t index = 0; index < text.size(); ++index) {
    const char character = text[index];
    const bool letter =
        (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z') || character == '_';
    const bool digit = character >= '0' && character <= '9';
    if (!letter && !(digit && index > 0)) return false;
  }
  return true;
}

}  // namespace roomservice::server

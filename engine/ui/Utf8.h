#pragma once
// UTF-8 helpers for text fields and line breaking: code point boundaries only, no validation
// beyond what keeps a cut from splitting a character.
#include <cstddef>
#include <string>
#include <string_view>

namespace bq::utf8 {

// Length in bytes of the code point that starts with `lead` (1 for a stray continuation byte).
inline std::size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

// Number of code points.
inline std::size_t Length(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); at += SequenceLength(static_cast<unsigned char>(text[at]))) ++count;
  return count;
}

// Byte offset of code point number `index` (text.size() past the end).
inline std::size_t OffsetOf(std::string_view text, std::size_t index) {
  std::size_t at = 0;
  for (std::size_t counted = 0; counted < index && at < text.size(); ++counted) {
    at += SequenceLength(static_cast<unsigned char>(text[at]));
  }
  return at < text.size() ? at : text.size();
}

// The first `maxCodePoints` code points of `text`.
inline std::string Truncate(std::string_view text, std::size_t maxCodePoints) {
  return std::string(text.substr(0, OffsetOf(text, maxCodePoints)));
}

// The longest start of `text` that holds at most `maxBytes` bytes and ends on a code point.
inline std::string TruncateBytes(std::string_view text, std::size_t maxBytes) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t next = at + SequenceLength(static_cast<unsigned char>(text[at]));
    if (next > maxBytes || next > text.size()) break;
    at = next;
  }
  return std::string(text.substr(0, at));
}

// Removes the last code point (no-op on an empty string).
inline void PopBack(std::string& text) {
  if (text.empty()) return;
  std::size_t at = text.size() - 1;
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  text.erase(at);
}

}  // namespace bq::utf8

/*
 * Issues and checks tickets of the form id.expiry.tag without storing anything. Sign and Verify
 * both compute the tag through Tag, over the id and expiry exactly as written in the ticket, so
 * the two agree only while key, label and layout are the same. Verify checks the form first, then
 * the tag, and the expiry last.
 */
#include "roomservice/server/TicketSigner.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <charconv>
#include <chrono>

#include "roomservice/protocol/Limits.h"

namespace roomservice::server {

namespace {

// The explicit length keeps the closing zero byte in the label; a view built from the literal
// alone would stop before it.
constexpr std::string_view DOMAIN_LABEL{"binquake-ticket\0", 16};
constexpr std::size_t TAG_BYTES = 15;          // 120 bits: 20 base64 characters, no padding
constexpr std::size_t MAX_EXPIRY_DIGITS = 10;  // Unix seconds until the year 2286

static_assert(TAG_BYTES * 4 == TicketSigner::TAG_CHARS * 3);
// The sum is 32 + 1 + 10 + 1 + 20 = 64 bytes.
static_assert(TicketSigner::USER_ID_CHARS + 1 + MAX_EXPIRY_DIGITS + 1 + TicketSigner::TAG_CHARS <=
                  protocol::MAX_SECRET_BYTES,
              "a signed ticket must fit the protocol's ticket field");

bool IsLowerHex(char character) {
  return (character >= '0' && character <= '9') || (character >= 'a' && character <= 'f');
}

// Base64url of whole groups of three bytes (so without padding, and with one text per value).
std::string Base64Url(const unsigned char* bytes, std::size_t count) {
  static const char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string text;
  text.reserve(count / 3 * 4);
  // Bytes beyond the last whole group would be left out, so count must be a multiple of three.
  for (std::size_t index = 0; index + 3 <= count; index += 3) {
    const std::uint32_t group =
        (std::uint32_t{bytes[index]} << 16) | (std::uint32_t{bytes[index + 1]} << 8) | std::uint32_t{bytes[index + 2]};
    // Takes six bits at a time from the top: bytes 0, 0, 1 give "AAAB".
    for (int shift = 18; shift >= 0; shift -= 6) text.push_back(ALPHABET[(group >> shift) & 0x3F]);
  }
  return text;
}

}  // namespace

std::uint64_t TicketSigner::SystemClockMs() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

TicketSigner::TicketSigner(std::string key, WallClock wallClock)
    : key(std::move(key)), wallClock(std::move(wallClock)) {}

// A fixed length and hex digits alone mean an id can never contain the separating dot.
bool TicketSigner::CanCarry(std::string_view userId) {
  if (userId.size() != USER_ID_CHARS) return false;
  for (char character : userId)
    if (!IsLowerHex(character)) return false;
  return true;
}

// Returns an empty text when HMAC fails, which Verify turns down by its length.
std::string TicketSigner::Tag(std::string_view userId, std::string_view expiry) const {
  std::string message;
  message.reserve(DOMAIN_LABEL.size() + userId.size() + 1 + expiry.size());
  message.append(DOMAIN_LABEL).append(userId).append(1, '.').append(expiry);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length) ||
      length < TAG_BYTES)
    return "";
  return Base64Url(digest, TAG_BYTES);
}

std::string TicketSigner::Sign(const std::string& userId, std::uint64_t lifetimeMs) const {
  // Adding 999 rounds up: 1000500 ms plus a lifetime of 1000 ms gives second 1002, not 1001, so a
  // ticket never expires early.
  const std::uint64_t expiresAtSeconds = (wallClock() + lifetimeMs + 999) / 1000;
  const std::string expiry = std::to_string(expiresAtSeconds);
  return userId + '.' + expiry + '.' + Tag(userId, expiry);
}

std::optional<std::string> TicketSigner::Verify(std::string_view ticket) const {
  const std::size_t firstDot = ticket.find('.');
  if (firstDot == std::string_view::npos) return std::nullopt;
  const std::size_t secondDot = ticket.find('.', firstDot + 1);
  if (secondDot == std::string_view::npos || ticket.find('.', secondDot + 1) != std::string_view::npos)
    return std::nullopt;
  const std::string_view userId = ticket.substr(0, firstDot);
  const std::string_view expiry = ticket.substr(firstDot + 1, secondDot - firstDot - 1);
  const std::string_view tag = ticket.substr(secondDot + 1);
  if (!CanCarry(userId) || tag.size() != TAG_CHARS) return std::nullopt;
  std::uint64_t expiresAtSeconds = 0;
  // Ten digits at most also keep the later multiplication by 1000 far from overflowing 64 bits.
  if (expiry.empty() || expiry.size() > MAX_EXPIRY_DIGITS) return std::nullopt;
  // The end must be reached, so "12x" fails, as does a sign or a space.
  const auto [end, error] = std::from_chars(expiry.data(), expiry.data() + expiry.size(), expiresAtSeconds);
  if (error != std::errc() || end != expiry.data() + expiry.size()) return std::nullopt;

  // Every tag this key makes has TAG_CHARS characters; CRYPTO_memcmp takes the same time
  // wherever the texts differ, so answers do not reveal how much of a guessed tag was right.
  const std::string expected = Tag(userId, expiry);
  // The length is checked first because CRYPTO_memcmp reads TAG_CHARS bytes from both texts.
  if (expected.size() != TAG_CHARS || CRYPTO_memcmp(expected.data(), tag.data(), TAG_CHARS) != 0) return std::nullopt;
  // An expiry of second 1002 is accepted through 1031999 ms and refused from 1032000 ms.
  if (wallClock() >= expiresAtSeconds * 1000 + CLOCK_SKEW_MS) return std::nullopt;
  return std::string(userId);
}

}  // namespace roomservice::server

/*
 * Runs a string through a one-shot OpenSSL digest and spells the raw bytes in hex with HexOf, so
 * SHA-1 gives 40 characters and SHA-256 gives 64.
 */
#include "roomservice/server/Digest.h"

#include <openssl/evp.h>

namespace roomservice::server {

namespace {
std::string DigestHex(const EVP_MD* type, const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // A failed digest yields an empty string, which no successful one can equal.
  if (EVP_Digest(data.data(), data.size(), digest, &length, type, nullptr) != 1) return "";
  return HexOf(std::string(reinterpret_cast<const char*>(digest), length));
}
}  // namespace

std::string Sha1Hex(const std::string& data) { return DigestHex(EVP_sha1(), data); }
std::string Sha256Hex(const std::string& data) { return DigestHex(EVP_sha256(), data); }

std::string HexOf(const std::string& data) {
  static const char DIGITS[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(data.size() * 2);
  // Read as unsigned, so bytes from 0x80 up still index within DIGITS: 0xAF gives 'a', then 'f'.
  for (unsigned char byte : data) {
    hex.push_back(DIGITS[byte >> 4]);
    hex.push_back(DIGITS[byte & 0x0F]);
  }
  return hex;
}

}  // namespace roomservice::server

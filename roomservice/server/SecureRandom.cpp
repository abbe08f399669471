/*
 * Draws random bytes from the kernel as hex text, and compares secrets without stopping at the
 * first difference.
 */
#include "roomservice/server/SecureRandom.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace roomservice::server {

std::string RandomHex(std::size_t byteCount) {
  std::vector<std::uint8_t> bytes(byteCount);
  std::size_t filled = 0;
  while (filled < byteCount) {
    const ssize_t got = getrandom(bytes.data() + filled, byteCount - filled, 0);
    if (got < 0) {
      // A signal can interrupt the call before it delivers any bytes, so that case is retried;
      // other errors throw.
      if (errno == EINTR) continue;
      throw std::runtime_error("getrandom failed");
    }
    // A call may deliver fewer bytes than asked, so the next one continues behind them.
    filled += static_cast<std::size_t>(got);
  }
  static const char DIGITS[] = "0123456789abcdef";
  std::string text;
  text.reserve(byteCount * 2);
  for (std::uint8_t byte : bytes) {
    text.push_back(DIGITS[byte >> 4]);
    text.push_back(DIGITS[byte & 0x0F]);
  }
  return text;
}

bool SecretsEqual(const std::string& left, const std::string& right) {
  if (left.size() != right.size()) return false;
  unsigned char difference = 0;
  // OR keeps each differing bit, so the loop needs no early exit.
  for (std::size_t index = 0; index < left.size(); ++index)
    difference |= static_cast<unsigned char>(left[index] ^ right[index]);
  return difference == 0;
}

}  // namespace roomservice::server

#pragma once
// Hashes as lower-case hex (OpenSSL's libcrypto): SHA-1 names Lua scripts for EVALSHA,
// SHA-256 keeps tickets out of Redis in the clear.

#include <string>

namespace roomservice::server {

std::string Sha1Hex(const std::string& data);
std::string Sha256Hex(const std::string& data);

// Every byte as two lower-case hex digits: turns any text into a key part without ':'.
std::string HexOf(const std::string& data);

}  // namespace roomservice::server

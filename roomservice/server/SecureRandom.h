#pragma once
// Unpredictable identifiers for user ids, tickets and rejoin tokens, from the kernel's
// random source (getrandom), never from a seeded generator.

#include <cstddef>
#include <string>

namespace roomservice::server {

// byteCount random bytes written as lower-case hex (2 * byteCount characters).
std::string RandomHex(std::size_t byteCount);

// Compares two secrets in time that does not depend on where they differ.
bool SecretsEqual(const std::string& left, const std::string& right);

}  // namespace roomservice::server

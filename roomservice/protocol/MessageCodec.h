#pragma once
// Encoding and checked decoding of room-service messages (layouts in Messages.h).
//
// Decode never throws and never trusts a length: the input is bounded by maxBytes, msgpack
// counts are bounded by the Limits.h caps before anything is allocated for them, every field
// must have its exact type and range, strings must be valid UTF-8 within their limit, and
// nothing may follow the message. A failed decode says why, and keeps the type byte and the
// request id when they could be read, so the server can answer the request with an error.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "roomservice/protocol/Messages.h"

namespace roomservice::protocol {

struct DecodeResult {
  bool ok = false;
  Message message;
  std::string error;            // why decoding failed; "" when ok
  bool tooLarge = false;        // failed only because the input exceeded maxBytes
  std::uint8_t rawType = 0;     // the type byte, when it could be read
  std::uint32_t requestId = 0;  // the request id, when the type has one and it could be read
};

// Appends the encoding of message to out.
void EncodeInto(const Message& message, std::vector<std::uint8_t>& out);
std::vector<std::uint8_t> Encode(const Message& message);

DecodeResult Decode(const std::uint8_t* data, std::size_t size, std::size_t maxBytes = MAX_MESSAGE_BYTES);
inline DecodeResult Decode(const std::vector<std::uint8_t>& bytes, std::size_t maxBytes = MAX_MESSAGE_BYTES) {
  return Decode(bytes.data(), bytes.size(), maxBytes);
}

// Encoded size of a property table, for the server's per-player limit.
std::size_t EncodedSize(const Table& table);

// True when text is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(const std::string& text);

}  // namespace roomservice::protocol

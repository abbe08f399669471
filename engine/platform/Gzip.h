#pragma once
// Whole texts compressed in the gzip format (zlib), for files the game keeps many of (replays).
#include <string>
#include <string_view>

#include "engine/platform/Result.h"

namespace bq {

std::string GzipCompress(std::string_view bytes);
// Refuses what is not a whole gzip stream, and anything that would unpack past `maxBytes`
// (a damaged or hostile file must not take the memory).
Result<std::string> GzipDecompress(std::string_view bytes, std::size_t maxBytes);
// Whether the bytes start as a gzip stream does.
bool LooksGzipped(std::string_view bytes);

}  // namespace bq

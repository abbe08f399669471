/*
 * Packs and unpacks whole gzip streams in memory with zlib. Compression reserves the largest
 * possible output and finishes in one call; decompression cannot know its final size, so it grows
 * the result chunk by chunk up to the caller's limit. Each call has its own z_stream, so calls
 * share no state.
 */
#include "engine/platform/Gzip.h"

#include <zlib.h>

#include <fmt/format.h>

namespace bq {
namespace {

// zlib's window bits for a gzip header and trailer instead of zlib's own.
constexpr int GZIP_WINDOW_BITS = 15 + 16;

}  // namespace

std::string GzipCompress(std::string_view bytes) {
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, GZIP_WINDOW_BITS, 8, Z_DEFAULT_STRATEGY);
  // The bound depends on the settings given to deflateInit2, so it is asked for only after that
  // call.
  std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  // deflateBound leaves room for the whole stream, so one call finishes it.
  deflate(&stream, Z_FINISH);
  // The bound is usually larger than the result; this cuts off the unused zero bytes.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

Result<std::string> GzipDecompress(std::string_view bytes, std::size_t maxBytes) {
  z_stream stream{};
  if (inflateInit2(&stream, GZIP_WINDOW_BITS) != Z_OK) return Error{"the decompressor did not start"};
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  std::string out;
  char chunk[16384];
  int status = Z_OK;
  while (status == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(chunk);
    stream.avail_out = sizeof chunk;
    status = inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) break;
    // Only what this call wrote is kept: with 6384 of the 16384 bytes still free, 10000 are
    // appended.
    out.append(chunk, sizeof chunk - stream.avail_out);
    // Tested after every chunk, so the output passes the limit by at most one chunk before it is
    // refused; exactly maxBytes is accepted.
    if (out.size() > maxBytes) {
      inflateEnd(&stream);
      return Error{fmt::format("unpacks to more than {} bytes", maxBytes)};
    }
    // No progress with input left means the stream is cut short.
    if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) {
      status = Z_BUF_ERROR;
      break;
    }
  }
  inflateEnd(&stream);
  // Empty, damaged and cut-short input all end the loop with some other status and are refused
  // here.
  if (status != Z_STREAM_END) return Error{"not a whole gzip stream"};
  return out;
}

bool LooksGzipped(std::string_view bytes) {
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
         static_cast<unsigned char>(bytes[1]) == 0x8b;
}

}  // namespace bq

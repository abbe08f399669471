// libFuzzer entry for the room-service message decoder: any input must decode or be refused
// without undefined behaviour, and anything accepted must encode to bytes that decode and
// encode to the same bytes again (bytes, not values, so NaN payloads compare equal).
// Build: CXX=clang++ cmake -DROOMSERVICE_BUILD_FUZZ=ON ...; run: ./roomservice_decoder_fuzz -max_total_time=60

#include <cstdint>
#include <cstdlib>

#include "roomservice/protocol/MessageCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace roomservice::protocol;
  DecodeResult decoded = Decode(data, size);
  if (!decoded.ok) return 0;
  const std::vector<std::uint8_t> encoded = Encode(decoded.message);
  DecodeResult again = Decode(encoded);
  if (!again.ok || Encode(again.message) != encoded) std::abort();
  return 0;
}

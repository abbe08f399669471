// libFuzzer entry for the room-service message decoder: any input must decode or be refused
// without undefined behaviour, and anything accepted must encode and decode to itself.
// Build: CXX=clang++ cmake -DROOMSERVICE_BUILD_FUZZ=ON ...; run: ./roomservice_decoder_fuzz -max_total_time=60

#include <cstdint>
#include <cstdlib>

#include "roomservice/protocol/MessageCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace roomservice::protocol;
    DecodeResult decoded = Decode(data, size);
    if (!decoded.ok) return 0;
    DecodeResult again = Decode(Encode(decoded.message));
    if (!again.ok || !(again.message == decoded.message)) std::abort();
    return 0;
}

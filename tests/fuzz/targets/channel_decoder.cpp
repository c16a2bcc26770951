// The window channel's decoder on arbitrary bytes: a clean DecodeError or a message that
// encodes back to bytes which decode to the same message.
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "channel/Codec.h"
#include "channel/DecodeError.h"

using namespace tavix::channel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        const Value value = decodeValue(data, size);
        const std::vector<uint8_t> once = encodeValue(value);
        FUZZ_CHECK(encodeValue(decodeValue(once)) == once);
    } catch (const DecodeError&) {}
    try {
        const Message message = decodeMessage(data, size);
        const std::vector<uint8_t> once = encodeMessage(message);
        FUZZ_CHECK(encodeMessage(decodeMessage(once)) == once);
    } catch (const DecodeError&) {}
    return 0;
}

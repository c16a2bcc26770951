#pragma once

#include <cstddef>
#include <cstdint>
#include <variant>
#include <vector>

#include "channel/MethodCall.h"
#include "channel/Reply.h"
#include "channel/Value.h"

namespace tavix::channel {

// The binary form of the channel, little-endian throughout.
//
// Value: one type byte, then its payload.
//   0x00 null · 0x01 true · 0x02 false · 0x03 int32 (4 bytes) · 0x04 int64 (8 bytes)
//   0x06 float64 (8 bytes, IEEE 754) · 0x07 string: size, UTF-8 bytes
//   0x0B float64 list: count, count × 8 bytes · 0x0C list: count, values
//   0x0D map: count, then per entry the key (size, UTF-8 bytes) and its value
// Size and count: below 254 one byte; 254 then a uint16; 255 then a uint32.
//
// Message: one kind byte, the id (uint32), then
//   0x01 call: method name (size, UTF-8 bytes), argument value
//   0x02 success: result value
//   0x03 error: code (size, bytes), message (size, bytes), details value
//   0x04 not implemented: nothing
// Nothing may follow a message. Decoding checks every size against the bytes left and limits
// nesting, so truncated or hostile input ends in DecodeError, never in a crash.
using Message = std::variant<MethodCall, Reply>;

inline constexpr size_t kMaxNesting = 64;

std::vector<uint8_t> encodeValue(const Value& value);
Value decodeValue(const uint8_t* data, size_t size);

std::vector<uint8_t> encodeMessage(const MethodCall& call);
std::vector<uint8_t> encodeMessage(const Reply& reply);
std::vector<uint8_t> encodeMessage(const Message& message);
Message decodeMessage(const uint8_t* data, size_t size);

inline Value decodeValue(const std::vector<uint8_t>& bytes)
{
    return decodeValue(bytes.data(), bytes.size());
}
inline Message decodeMessage(const std::vector<uint8_t>& bytes)
{
    return decodeMessage(bytes.data(), bytes.size());
}

} // namespace tavix::channel

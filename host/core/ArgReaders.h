#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "channel/Value.h"

namespace tavix::host {

// Readers of a call's argument. Arguments are read only from a map with text keys; when the
// argument is no map every key counts as absent, and so does a key of another type than the
// one read.

using channel::Value;

const Value* ArgFind(const Value& args, std::string_view key);

// The text, or "".
std::string ArgString(const Value& args, std::string_view key);

// Replaces `target` by the text's UTF-16 form when the key holds a text.
void ArgWideString(const Value& args, std::string_view key, std::u16string& target);

// Either integer width, or a double truncated toward zero; non-finite or out-of-range
// numbers and anything else give 0.
int64_t ArgInt64(const Value& args, std::string_view key);

// A double, or an integer converted; a non-finite number and anything else give 0.0.
double ArgDouble(const Value& args, std::string_view key);

// Only a 32-bit integer; a 64-bit integer or a double there counts as absent (0).
int32_t ArgInt32Only(const Value& args, std::string_view key);

// True only for the bool true.
bool ArgFlag(const Value& args, std::string_view key);

// False only for the bool false: absence, no map or another type mean true.
bool ArgFlagDefaultOn(const Value& args, std::string_view key);

// A number of pixels: truncated toward zero; non-finite or outside 32 bits gives 0.
int32_t wholePixels(double value);

} // namespace tavix::host

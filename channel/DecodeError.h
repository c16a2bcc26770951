#pragma once

#include <stdexcept>
#include <string>

namespace tavix::channel {

// Bytes that are not a well-formed channel value or message.
class DecodeError : public std::runtime_error {
public:
    explicit DecodeError(const std::string& what) : std::runtime_error("channel decode: " + what) {}
};

} // namespace tavix::channel

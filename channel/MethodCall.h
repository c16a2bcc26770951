#pragma once

#include <cstdint>
#include <string>

#include "channel/Value.h"

namespace tavix::channel {

// A call over the channel: a method name and one argument, with the id its reply will carry.
// The host's events are calls too; their replies are simply not awaited.
struct MethodCall {
    uint32_t id = 0;
    std::string method;
    Value argument;
    bool operator==(const MethodCall& other) const = default;
};

} // namespace tavix::channel

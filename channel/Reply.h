#pragma once

#include <cstdint>
#include <string>

#include "channel/Value.h"

namespace tavix::channel {

// The answer to one call: success with a value, an error, or "not implemented".
struct Reply {
    enum class Kind : uint8_t { Success, Error, NotImplemented };

    uint32_t id = 0;
    Kind kind = Kind::Success;
    Value result;             // success only
    std::string errorCode;    // error only
    std::string errorMessage; // error only
    Value errorDetails;       // error only

    static Reply success(uint32_t id, Value result = {});
    static Reply error(uint32_t id, std::string code, std::string message = {}, Value details = {});
    static Reply notImplemented(uint32_t id);

    bool operator==(const Reply& other) const = default;
};

// Error codes that the endpoint itself produces (never sent by a peer's handler).
inline constexpr const char* kErrorChannelClosed = "channel_closed";
inline constexpr const char* kErrorUnanswered = "unanswered";
inline constexpr const char* kErrorBadMessage = "bad_message";

} // namespace tavix::channel

#pragma once

#include <cstdint>
#include <string>

namespace tavix::host {

// Frames and payloads of the Discord client's local IPC protocol. A frame is the opcode and the
// payload's length (each 4 bytes, little-endian, signed) followed by the payload, UTF-8 JSON
// without white space.

inline constexpr int32_t kDiscordHandshake = 0;
inline constexpr int32_t kDiscordCommand = 1;

std::string discordFrame(int32_t opcode, const std::string& payload);

// {"v":1,"client_id":"<id>"}
std::string discordHandshakePayload(const std::string& applicationId);

// The SET_ACTIVITY command: a "listening" activity with the title as details and the artist as
// state (both clamped), timestamps only when startMs > 0 ("end" only when later than the start),
// and the product's picture; an empty title sends "activity":null, which clears it.
std::string discordActivityPayload(int64_t processId, int32_t nonce, const std::string& title,
    const std::string& artist, int64_t startMs, int64_t endMs);

} // namespace tavix::host

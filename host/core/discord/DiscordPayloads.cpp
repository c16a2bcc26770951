/*
 * Builds the bytes sent to the Discord client. discordFrame puts the 8-byte header in front of a
 * payload, and the two payload builders assemble JSON by string concatenation. Every
 * caller-supplied string goes through quoted, which escapes it with jsonEscape; the activity
 * payload first clamps the title and artist with clampPresenceText.
 */
#include "host/core/discord/DiscordPayloads.h"

#include "host/core/discord/PresenceText.h"

namespace tavix::host {

namespace {

void appendLittleEndian(std::string& out, int32_t value)
{
    // The unsigned copy keeps the shifts defined for negative values; the lowest byte goes out
    // first, so 1 becomes 01 00 00 00.
    const auto v = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((v >> shift) & 0xFF);
}

std::string quoted(const std::string& text)
{
    return "\"" + jsonEscape(text) + "\"";
}

} // namespace

std::string discordFrame(int32_t opcode, const std::string& payload)
{
    std::string frame;
    // 8 bytes are the two 4-byte header fields.
    frame.reserve(8 + payload.size());
    appendLittleEndian(frame, opcode);
    appendLittleEndian(frame, static_cast<int32_t>(payload.size()));
    frame += payload;
    return frame;
}

std::string discordHandshakePayload(const std::string& applicationId)
{
    return "{\"v\":1,\"client_id\":" + quoted(applicationId) + "}";
}

std::string discordActivityPayload(int64_t processId, int32_t nonce, const std::string& title,
    const std::string& artist, int64_t startMs, int64_t endMs)
{
    std::string activity = "null";
    if (!title.empty()) {
        activity = "{\"type\":2,\"details\":" + quoted(clampPresenceText(title))
            + ",\"state\":" + quoted(clampPresenceText(artist));
        // Example: startMs 1000 and endMs 500 give only "start"; endMs 0 does too.
        if (startMs > 0) {
            activity += ",\"timestamps\":{\"start\":" + std::to_string(startMs);
            if (endMs > startMs)
                activity += ",\"end\":" + std::to_string(endMs);
            activity += "}";
        }
        // The final brace closes the activity object opened above.
        activity += ",\"assets\":{\"large_image\":\"logo\",\"large_text\":\"Tavix Music\"}}";
    }
    // The nonce goes out as a JSON string, not a number.
    return "{\"cmd\":\"SET_ACTIVITY\",\"args\":{\"pid\":" + std::to_string(processId) + ",\"activity\":" + activity
        + "},\"nonce\":\"" + std::to_string(nonce) + "\"}";
}

} // namespace tavix::host

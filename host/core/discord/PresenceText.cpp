/*
 * Text helpers for presence payloads. clampPresenceText limits a string by bytes and pads it by
 * characters, counting as characters the bytes that are not UTF-8 continuation bytes. jsonEscape
 * rewrites the text byte by byte so it can sit between JSON quotes.
 */
#include "host/core/discord/PresenceText.h"

#include <cstdio>

namespace tavix::host {

namespace {

bool isContinuation(unsigned char byte)
{
    // Continuation bytes have the form 10xxxxxx.
    return (byte & 0xC0) == 0x80;
}

} // namespace

std::string clampPresenceText(std::string_view text)
{
    std::string out(text);
    if (out.size() > kPresenceTextMaxBytes) {
        // Example: a 3-byte character at bytes 118 to 120 leaves continuation bytes at 120 and
        // 119, so cut stops at 118 and the whole character is dropped.
        size_t cut = kPresenceTextMaxBytes;
        // The byte at `cut` starts the first character left out; step back over a split one.
        while (cut > 0 && isContinuation(static_cast<unsigned char>(out[cut])))
            --cut;
        out.resize(cut);
    }
    size_t characters = 0;
    // Example: "周" has one lead byte and two continuation bytes, so it counts as 1 and gets one
    // space appended.
    for (char c : out)
        characters += !isContinuation(static_cast<unsigned char>(c));
    for (; characters < kPresenceTextMinChars; ++characters)
        out += ' ';
    return out;
}

std::string jsonEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        // The switch can test c, but the range test needs the unsigned byte: with a signed char,
        // bytes from 0x80 up would be negative and would fall below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out;
}

} // namespace tavix::host

/*
 * Converts bytes to lowercase hex text and back. toHex writes two digits per byte, high nibble
 * first. fromHex accepts either case and returns nullopt on odd length or any non-hex character;
 * empty text gives an empty vector.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavix::stubapp {

inline std::string toHex(const std::vector<uint8_t>& bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        // Byte 0x3C gives '3' from the high nibble and 'c' from the low one.
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0x0F]);
    }
    return out;
}

inline std::optional<std::vector<uint8_t>> fromHex(const std::string& text)
{
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    // Odd length cannot pair into bytes, e.g. "abc".
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::vector<uint8_t> out;
    out.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = nibble(text[i]), lo = nibble(text[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        // "A7" gives 10 << 4 | 7 = 167.
        out.push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    return out;
}

} // namespace tavix::stubapp

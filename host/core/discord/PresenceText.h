#pragma once

#include <string>
#include <string_view>

namespace tavix::host {

inline constexpr size_t kPresenceTextMaxBytes = 120;
inline constexpr size_t kPresenceTextMinChars = 2;

// A presence text as the Discord client accepts it: cut to at most 120 bytes after the last
// whole UTF-8 character that fits, then padded with spaces to at least 2 characters (characters,
// not bytes: the client refuses a single "周" although it is 3 bytes).
std::string clampPresenceText(std::string_view text);

// A text for a JSON string: the quotation mark, the backslash, line feed, carriage return and
// tab as their two-character escapes, every other byte below 0x20 as \u00XX, and every other
// byte (0x80 and above included) as it is.
std::string jsonEscape(std::string_view text);

} // namespace tavix::host

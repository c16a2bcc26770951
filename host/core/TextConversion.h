#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavix::host {

// The channel's texts are UTF-8; the platform's (Windows) are UTF-16.

// Invalid bytes become U+FFFD, one for each maximal invalid sequence.
std::u16string utf8ToWide(std::string_view text);

// At most the first 32767 units are converted (never half of a surrogate pair); an empty text
// or one holding an unpaired surrogate yields "".
std::string wideToUtf8(std::u16string_view text);

inline constexpr size_t kWideToUtf8MaxUnits = 32767;

// The longest prefix of at most `maxUnits` units that does not split a surrogate pair.
std::u16string cutUtf16(std::u16string_view text, size_t maxUnits);

} // namespace tavix::host

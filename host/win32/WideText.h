#pragma once

#include <string>
#include <string_view>

#include "host/core/TextConversion.h"

namespace tavix::win32 {

// Windows' wide characters are UTF-16 units, the same as the host core's char16_t texts.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

inline std::u16string_view asUtf16(std::wstring_view text)
{
    return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
}

inline std::wstring asWide(std::u16string_view text)
{
    return {reinterpret_cast<const wchar_t*>(text.data()), text.size()};
}

// A null pointer gives "".
inline std::string wideToUtf8(const wchar_t* text)
{
    return text ? host::wideToUtf8(asUtf16(text)) : std::string();
}

inline std::wstring utf8ToWide(std::string_view text)
{
    return asWide(host::utf8ToWide(text));
}

} // namespace tavix::win32

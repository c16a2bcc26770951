#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavix::win32::winrt {

// The SHA-1 digest of `data` (for the identifiers below; never for security).
std::array<uint8_t, 20> sha1(std::string_view data);

// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" in lower case, as type signatures write a GUID.
std::string guidSignature(const GUID& guid);

// The identifier of an instance of a parameterised interface or delegate: a name-based (version
// 5) UUID of its type signature, e.g. "pinterface({faa585ea-...};string)", in the Windows
// Runtime's namespace 11f47ad5-7b73-42c0-abae-878b1e16adee.
GUID ParameterizedIid(std::string_view signature);

} // namespace tavix::win32::winrt

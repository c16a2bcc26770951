#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/core/WindowGeometry.h"

namespace tavix::win32 {

// "window_state.txt" in LOCALAPPDATA\Tavix Music, or beside the program when LOCALAPPDATA is
// unset or too long. The folder is created on every call.
std::wstring stateFilePath();

// The remembered outer size when the file holds a valid one.
std::optional<host::Size> readWindowState();

// Replaces the file with "W H"; nothing for a size of 0 or less. Failures are ignored.
void saveWindowSize(int32_t width, int32_t height);

} // namespace tavix::win32

#pragma once

#include <QString>
#include <optional>

#include "host/core/WindowGeometry.h"

// "window_state.txt" in the "Tavix Music" folder of the user's local data folder: the outer
// size of the window in physical pixels, the only setting the host keeps.
class WindowStateFile {
public:
    static QString path();
    // The remembered size, when the file holds a valid one.
    static std::optional<tavix::host::Size> read();
    // Written under a temporary name and renamed; failures are ignored.
    static void save(tavix::host::Size size);
};

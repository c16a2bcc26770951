#pragma once

#include <windows.h>

#include <vector>

#include "host/core/desktop/TrayMenu.h"

namespace tavix::win32 {

// A popup menu of the items, in their order; null when the system cannot make one.
HMENU buildTrayMenu(const std::vector<host::TrayMenuItem>& items);

// Shows the menu at the cursor for `window`; the chosen item arrives as WM_COMMAND.
void showTrayMenu(HWND window, const std::vector<host::TrayMenuItem>& items);

} // namespace tavix::win32

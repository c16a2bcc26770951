#pragma once

#include <windows.h>

namespace tavix::win32 {

// The host window's private messages.
inline constexpr UINT WM_APP_TRAY = WM_APP + 1;        // the tray icon's callback
inline constexpr UINT WM_APP_MEDIAKEY = WM_APP + 2;    // wParam: the media key's virtual code
inline constexpr UINT WM_APP_MEDIABUTTON = WM_APP + 3; // wParam: the media overlay button's code

// While a quit waits for the main loop, this timer's ticks close what is still open and bring
// the main loop a message.
inline constexpr UINT_PTR kQuitTimer = 2;
inline constexpr UINT kQuitRetryMs = 20;

// The high word of WM_COMMAND's wParam for a click on a thumbnail button.
inline constexpr WORD kThumbButtonClicked = 0x1800;

} // namespace tavix::win32

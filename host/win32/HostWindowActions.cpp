// The window channel's effects on the host window, and mini mode.
#include "host/win32/HostWindow.h"

#include <algorithm>
#include <limits>

#include "host/core/WindowGeometry.h"
#include "host/win32/HostMessages.h"

namespace tavix::win32 {

namespace {

// A window dimension after adding a delta, kept within what the system takes.
int grown(LONG size, int32_t delta)
{
    const int64_t result = static_cast<int64_t>(size) + delta;
    return static_cast<int>(std::clamp<int64_t>(result, 0, std::numeric_limits<int32_t>::max()));
}

} // namespace

void HostWindow::minimize()
{
    Win32Window::minimize();
}

void HostWindow::toggleMaximize()
{
    Win32Window::toggleMaximize();
}

void HostWindow::requestClose()
{
    Win32Window::requestClose();
}

void HostWindow::quit()
{
    m_quitting = true;
    if (m_quitAsked || !handle())
        return;
    m_quitAsked = true;
    ShowWindow(handle(), SW_HIDE);
    closeOtherWindows();
    SetTimer(handle(), kQuitTimer, kQuitRetryMs, nullptr);
}

void HostWindow::closeOtherWindows()
{
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND other, LPARAM self) -> BOOL {
            if (other != reinterpret_cast<HWND>(self) && IsWindowVisible(other))
                PostMessageW(other, WM_CLOSE, 0, 0);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(handle()));
}

void HostWindow::finishQuitIfAsked()
{
    if (!m_quitAsked || !handle())
        return;
    m_quitAsked = false;
    KillTimer(handle(), kQuitTimer);
    DestroyWindow(handle());
}

bool HostWindow::isMaximized()
{
    return Win32Window::isMaximized();
}

void HostWindow::noteInput(const MSG& message)
{
    if (!message.hwnd || (message.hwnd != handle() && !IsChild(handle(), message.hwnd)))
        return;
    if (message.message == WM_LBUTTONDOWN || message.message == WM_NCLBUTTONDOWN) {
        m_press = message.pt;
        m_release.reset();
    } else if ((message.message == WM_LBUTTONUP || message.message == WM_NCLBUTTONUP) && m_press) {
        m_release = message.pt;
    }
}

void HostWindow::startDrag(Done done)
{
    // The app asks once the pointer has moved past the drag distance, and the call comes later
    // still: the window first catches up with the way the pointer went since the press (all of
    // it when the button is up already, as after a quick drag), then the system's move loop
    // follows the pointer from where it is, inside SendMessageW until the button is released.
    HWND window = handle();
    const int button = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
    const bool held = (GetAsyncKeyState(button) & 0x8000) != 0;
    POINT cursor{};
    GetCursorPos(&cursor);
    RECT rc{};
    if (m_press && !IsZoomed(window) && GetWindowRect(window, &rc)) {
        const POINT to = held ? cursor : m_release.value_or(cursor);
        SetWindowPos(window, nullptr, rc.left + (to.x - m_press->x), rc.top + (to.y - m_press->y), 0, 0,
            SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    m_press.reset();
    m_release.reset();
    if (held) {
        ReleaseCapture();
        SendMessageW(window, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(cursor.x, cursor.y));
    }
    done();
}

void HostWindow::startResize(int32_t edge, Done done)
{
    ReleaseCapture();
    SendMessageW(handle(), WM_NCLBUTTONDOWN, static_cast<WPARAM>(edge), 0);
    done();
}

void HostWindow::resizeBy(int32_t dx, int32_t dy)
{
    RECT rc{};
    if (!GetWindowRect(handle(), &rc))
        return;
    SetWindowPos(handle(), nullptr, 0, 0, grown(rc.right - rc.left, dx), grown(rc.bottom - rc.top, dy),
        SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void HostWindow::setMiniMode(bool enabled)
{
    if (enabled == m_inMiniMode)
        return;
    HWND window = handle();
    if (enabled) {
        m_maximizedBeforeMini = IsZoomed(window) != FALSE;
        if (m_maximizedBeforeMini)
            ShowWindow(window, SW_RESTORE);
        GetWindowRect(window, &m_rectBeforeMini);
        m_inMiniMode = true;
        m_miniMode = true;
        const auto dpi = static_cast<int32_t>(GetDpiForWindow(window));
        MONITORINFO info{};
        info.cbSize = sizeof(info);
        if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info))
            return;
        const RECT& work = info.rcWork;
        const host::Rect mini =
            host::miniModeRect(host::Rect{work.left, work.top, work.right - work.left, work.bottom - work.top}, dpi);
        SetWindowPos(window, HWND_TOPMOST, mini.x, mini.y, mini.width, mini.height, SWP_SHOWWINDOW);
        return;
    }
    m_inMiniMode = false;
    m_miniMode = false;
    if (IsIconic(window))
        ShowWindow(window, SW_RESTORE);
    const RECT& saved = m_rectBeforeMini;
    SetWindowPos(window, HWND_NOTOPMOST, saved.left, saved.top, saved.right - saved.left, saved.bottom - saved.top,
        SWP_SHOWWINDOW | SWP_FRAMECHANGED);
    if (m_maximizedBeforeMini)
        ShowWindow(window, SW_SHOWMAXIMIZED);
    SetForegroundWindow(window);
}

} // namespace tavix::win32

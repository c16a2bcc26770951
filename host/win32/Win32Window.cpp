#include "host/win32/Win32Window.h"

#include <dwmapi.h>

#include "host/core/WindowGeometry.h"
#include "host/win32/WindowStateFile.h"
#include "host/win32/engine/Engine.h"
#include "host/win32/engine/EngineView.h"

namespace tavix::win32 {

namespace {

constexpr DWORD kImmersiveDarkMode = 20;
constexpr int kProgramIcon = 101;

int g_liveWindows = 0;
bool g_classRegistered = false;

void registerWindowClass(WNDPROC procedure)
{
    if (g_classRegistered)
        return;
    // The icon in both sizes the system shows: the large one (Alt+Tab, the taskbar) and the small
    // one (the taskbar at small sizes, the window's own menu), each the image drawn for it.
    const HINSTANCE module = GetModuleHandleW(nullptr);
    const auto icon = [module](int width, int height) {
        return static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(kProgramIcon), IMAGE_ICON,
            GetSystemMetrics(width), GetSystemMetrics(height), LR_DEFAULTCOLOR | LR_SHARED));
    };
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hIcon = icon(SM_CXICON, SM_CYICON);
    wc.hIconSm = icon(SM_CXSMICON, SM_CYSMICON);
    wc.hInstance = module;
    wc.lpszClassName = kWindowClassName;
    wc.lpfnWndProc = procedure;
    g_classRegistered = RegisterClassExW(&wc) != 0;
}

void enableNonClientDpiScaling(HWND window)
{
    HMODULE user32 = LoadLibraryExW(L"User32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!user32)
        return;
    using Fn = BOOL(WINAPI*)(HWND);
    if (auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling"))))
        fn(window);
    FreeLibrary(user32);
}

std::optional<MONITORINFO> monitorInfo(HMONITOR monitor)
{
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!monitor || !GetMonitorInfoW(monitor, &info))
        return std::nullopt;
    return info;
}

host::Size sizeOf(const RECT& rc)
{
    return host::Size{rc.right - rc.left, rc.bottom - rc.top};
}

} // namespace

void applyDarkFrame(HWND window)
{
    const BOOL dark = TRUE;
    DwmSetWindowAttribute(window, kImmersiveDarkMode, &dark, sizeof(dark));
    RECT rc{};
    if (GetWindowRect(window, &rc)) {
        SetWindowPos(
            window, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
}

Win32Window::Win32Window()
{
    ++g_liveWindows;
}

Win32Window::~Win32Window()
{
    --g_liveWindows;
    dispose();
}

bool Win32Window::open(const std::wstring& title, Point origin, Size size)
{
    dispose();
    m_tornDown = false;
    m_destroying = false;
    registerWindowClass(&Win32Window::windowProcedure);

    const POINT target{origin.x, origin.y};
    HMONITOR monitor = MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
    const double scale = engine::monitorDpi(monitor) / 96.0;

    // A remembered size is in physical pixels already; the default follows the monitor's DPI.
    host::Size opening = readWindowState().value_or(
        host::Size{static_cast<int32_t>(size.width * scale), static_cast<int32_t>(size.height * scale)});
    host::Point place{static_cast<int32_t>(origin.x * scale), static_cast<int32_t>(origin.y * scale)};
    if (auto info = monitorInfo(monitor)) {
        const RECT& work = info->rcWork;
        opening = host::clampToWorkArea(opening, sizeOf(work));
        // A window that fills the work area from the scaled origin would have its right and
        // bottom resize zones off the screen.
        place = host::openingPlace(
            place, opening, host::Rect{work.left, work.top, work.right - work.left, work.bottom - work.top});
    }

    HWND window = CreateWindowExW(0, kWindowClassName, title.c_str(), WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
        place.x, place.y, opening.width, opening.height, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (!window)
        return false;
    applyDarkFrame(window);
    return initialize();
}

void Win32Window::dispose()
{
    if (m_window && !m_tornDown) {
        m_tornDown = true;
        teardown();
    }
    if (m_window && !m_destroying) {
        m_destroying = true;
        DestroyWindow(m_window); // its WM_DESTROY clears the handle
        m_window = nullptr;
    }
    if (g_liveWindows == 0 && g_classRegistered && UnregisterClassW(kWindowClassName, GetModuleHandleW(nullptr)))
        g_classRegistered = false;
}

void Win32Window::setContentView(HWND content)
{
    m_content = content;
    SetParent(content, m_window);
    const RECT rc = clientArea();
    MoveWindow(content, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, TRUE);
    focusContent();
}

void Win32Window::focusContent()
{
    // Straight to the window that takes the keys: the focus may already rest on the view (given
    // while the app's window inside could not take it), where giving it again changes nothing.
    if (!m_content)
        return;
    HWND target = engine::EngineView::focusTarget(m_content);
    if (GetFocus() != target)
        SetFocus(target);
}

bool Win32Window::reveal()
{
    const bool result = ShowWindow(m_window, SW_SHOWNORMAL) != FALSE;
    applyDarkFrame(m_window);
    return result;
}

void Win32Window::minimize()
{
    ShowWindow(m_window, SW_MINIMIZE);
}

void Win32Window::toggleMaximize()
{
    ShowWindow(m_window, IsZoomed(m_window) ? SW_RESTORE : SW_MAXIMIZE);
}

bool Win32Window::isMaximized() const
{
    return IsZoomed(m_window) != FALSE;
}

void Win32Window::requestClose()
{
    PostMessageW(m_window, WM_CLOSE, 0, 0);
}

RECT Win32Window::clientArea() const
{
    RECT rc{};
    GetClientRect(m_window, &rc);
    return rc;
}

void Win32Window::saveSizeIfRestored()
{
    // A minimised window reports its icon's size, a maximised one the work area: neither is
    // the size to come back to.
    RECT rc{};
    if (!m_miniMode && !IsZoomed(m_window) && !IsIconic(m_window) && GetWindowRect(m_window, &rc))
        saveWindowSize(rc.right - rc.left, rc.bottom - rc.top);
}

LRESULT CALLBACK Win32Window::windowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        enableNonClientDpiScaling(window);
        static_cast<Win32Window*>(create->lpCreateParams)->m_window = window;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    if (auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
        return self->handleMessage(window, message, wparam, lparam);
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_DESTROY: {
        KillTimer(window, kSaveSizeTimer);
        saveSizeIfRestored();
        m_destroying = true;
        dispose(); // tear-down while the handle is still valid
        m_window = nullptr;
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        if (m_quitOnClose)
            PostQuitMessage(0);
        return 0;
    }
    case WM_SIZE: {
        if (m_content) {
            const RECT rc = clientArea();
            MoveWindow(m_content, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, TRUE);
        }
        if (wparam == SIZE_RESTORED && !m_miniMode)
            SetTimer(window, kSaveSizeTimer, kSaveSizeDelayMs, nullptr);
        return 0;
    }
    case WM_ACTIVATE: {
        applyDarkFrame(window);
        // The system's own handling puts the focus on the frame, so the view takes it after that;
        // a window losing the activation or coming up minimised gives no focus away.
        const LRESULT result = DefWindowProcW(window, message, wparam, lparam);
        if (LOWORD(wparam) != WA_INACTIVE && HIWORD(wparam) == 0)
            focusContent();
        return result;
    }
    case WM_SETFOCUS:
        // The focus that comes back to the window (a popup of the app closed) goes on to the view.
        if (m_content) {
            focusContent();
            return 0;
        }
        break;
    case WM_GETMINMAXINFO: {
        auto info = monitorInfo(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
        if (info) {
            auto* mmi = reinterpret_cast<MINMAXINFO*>(lparam);
            const host::Size work = sizeOf(info->rcWork);
            const host::Size minimum = host::minimumTrackingSize(work);
            mmi->ptMinTrackSize = POINT{minimum.width, minimum.height};
            mmi->ptMaxSize = POINT{work.width, work.height};
            mmi->ptMaxPosition =
                POINT{info->rcWork.left - info->rcMonitor.left, info->rcWork.top - info->rcMonitor.top};
        }
        return 0;
    }
    case WM_NCCALCSIZE:
        if (wparam != 0)
            return 0; // the whole window is client area
        break;
    case WM_NCHITTEST: {
        RECT rc{};
        GetWindowRect(window, &rc);
        const int x = static_cast<int16_t>(LOWORD(lparam)) - rc.left;
        const int y = static_cast<int16_t>(HIWORD(lparam)) - rc.top;
        return host::hitTest(x, y, sizeOf(rc));
    }
    case WM_TIMER:
        if (wparam == kSaveSizeTimer) {
            KillTimer(window, kSaveSizeTimer);
            saveSizeIfRestored();
            return 0;
        }
        break;
    case WM_DPICHANGED: {
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
            suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_DWMCOLORIZATIONCOLORCHANGED: applyDarkFrame(window); return 0;
    default: break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

} // namespace tavix::win32

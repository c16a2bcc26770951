/*
 * A child window that shows a solid dark frame until the app draws, then signals the first frame
 * once. renderFrame keeps a back-buffer bitmap the size of the client area, and paint copies it to
 * the screen. WM_SIZE rebuilds the bitmap and sizes every child to the full view. The first frame
 * is taken from the registered first-frame message, or from a timer that armFirstFrame starts in
 * case the app stays silent. frameReady runs the next-frame callback at most once. The view starts
 * as a child of a hidden message-only parking window.
 */
#include "host/win32/engine/EngineView.h"

#include "channel/tavix_channel.h"
#include "host/win32/engine/ModuleHandle.h"

namespace tavix::engine {

namespace {

constexpr wchar_t kClassName[] = L"TavixEngineView";
constexpr wchar_t kParkingClassName[] = L"TavixEngineViewParking";
// The timer ID is matched in WM_TIMER, so other timers on the view are left alone.
constexpr UINT_PTR kFirstFrameTimer = 1;
constexpr COLORREF kBackground = RGB(0x12, 0x12, 0x12);

void registerParkingClass()
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    // The parking window needs no behaviour of its own.
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = thisModule();
    wc.lpszClassName = kParkingClassName;
    RegisterClassExW(&wc); // fails harmlessly when already registered
}

} // namespace

EngineView::EngineView(int width, int height)
{
    registerParkingClass();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &EngineView::windowProcedure;
    wc.hInstance = thisModule();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    RegisterClassExW(&wc);

    m_parking = CreateWindowExW(0, kParkingClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, thisModule(), nullptr);
    if (!m_parking)
        return;
    // Registered by name, so the host and the app library get the same message number; 0 means
    // registration failed, and the message is then ignored.
    m_firstFrameMessage = RegisterWindowMessageA(TAVIX_FIRST_FRAME_MESSAGE);
    // The app's window paints its own pixels: the background under it would show for a moment.
    m_window = CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
        width, height, m_parking, nullptr, thisModule(), nullptr);
    if (!m_window)
        return;
    SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // A frame exists before the first paint.
    renderFrame(width, height);
}

void EngineView::armFirstFrame()
{
    // The app's word normally comes first; this only keeps a silent app from staying unseen.
    if (m_window)
        SetTimer(m_window, kFirstFrameTimer, kFirstFrameLimitMs, nullptr);
}

void EngineView::fitChildren(int width, int height)
{
    // Each child is placed at the origin with the view's full size.
    for (HWND child = GetWindow(m_window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        SetWindowPos(child, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

EngineView::~EngineView()
{
    if (m_window) {
        // Cleared before destruction, so messages sent while the window is being destroyed reach
        // only DefWindowProcW.
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
    }
    if (m_parking)
        DestroyWindow(m_parking);
    if (m_frame)
        DeleteObject(m_frame);
}

HWND EngineView::focusTarget(HWND view)
{
    for (HWND child = GetWindow(view, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // Takes the first visible, enabled child in z-order; otherwise the view itself.
        if ((GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE) && IsWindowEnabled(child))
            return child;
    }
    return view;
}

void EngineView::setNextFrameCallback(std::function<void()> callback)
{
    m_nextFrame = std::move(callback);
}

void EngineView::forceRedraw()
{
    if (!m_window)
        return;
    RECT rc{};
    GetClientRect(m_window, &rc);
    renderFrame(rc.right - rc.left, rc.bottom - rc.top);
    // The app's windows inside are drawn again too.
    RedrawWindow(m_window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void EngineView::renderFrame(int width, int height)
{
    // A minimized window reports 0 by 0, and the old frame is kept then; it is also kept when the
    // bitmap cannot be made.
    if (width <= 0 || height <= 0)
        return;
    HDC screen = GetDC(nullptr);
    HBITMAP frame = CreateCompatibleBitmap(screen, width, height);
    if (frame) {
        HDC dc = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(dc, frame);
        RECT rc{0, 0, width, height};
        HBRUSH brush = CreateSolidBrush(kBackground);
        FillRect(dc, &rc, brush);
        DeleteObject(brush);
        // The old bitmap is selected back before the DC is deleted, so the frame is not left
        // selected in it.
        SelectObject(dc, old);
        DeleteDC(dc);
        if (m_frame)
            DeleteObject(m_frame);
        m_frame = frame;
        m_frameWidth = width;
        m_frameHeight = height;
    }
    ReleaseDC(nullptr, screen);
}

void EngineView::paint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_window, &ps);
    // Without a frame, BeginPaint and EndPaint still validate the region.
    if (m_frame) {
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(source, m_frame);
        BitBlt(dc, 0, 0, m_frameWidth, m_frameHeight, source, 0, 0, SRCCOPY);
        SelectObject(source, old);
        DeleteDC(source);
    }
    EndPaint(m_window, &ps);
}

void EngineView::frameReady()
{
    // Without a frame the event stays pending, and the repeating timer tries again.
    if (m_firstFrameDone || !m_frame)
        return;
    m_firstFrameDone = true;
    KillTimer(m_window, kFirstFrameTimer);
    // The callback is taken out and cleared before it runs, so it runs at most once.
    if (auto callback = std::move(m_nextFrame)) {
        m_nextFrame = nullptr;
        callback();
    }
}

LRESULT CALLBACK EngineView::windowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto* self = reinterpret_cast<EngineView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self) {
        // From the message loop, so the host has set its callback by then.
        if (message == self->m_firstFrameMessage && self->m_firstFrameMessage != 0) {
            self->frameReady();
            return 0;
        }
        switch (message) {
        case WM_TIMER:
            if (wparam != kFirstFrameTimer)
                break;
            self->frameReady();
            return 0;
        case WM_SIZE:
            // LOWORD and HIWORD of lparam are the new client width and height.
            self->renderFrame(LOWORD(lparam), HIWORD(lparam));
            self->fitChildren(LOWORD(lparam), HIWORD(lparam));
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        case WM_SETFOCUS:
            // The keyboard belongs to the app's root view inside.
            if (HWND target = focusTarget(window); target != window)
                SetFocus(target);
            return 0;
        case WM_ERASEBKGND: return 1; // the frame covers the whole view
        case WM_PAINT: self->paint(); return 0;
        default: break;
        }
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

} // namespace tavix::engine

#pragma once

#include <windows.h>

#include <string>

namespace tavix::win32 {

inline constexpr wchar_t kWindowClassName[] = L"TavixMusicWindow";
inline constexpr UINT_PTR kSaveSizeTimer = 1;
inline constexpr UINT kSaveSizeDelayMs = 400;

// Redraws the frame dark (the immersive dark-mode attribute).
void applyDarkFrame(HWND window);

// The frameless top-level window: no caption or border of its own, a 12-pixel resize border
// answered by hit tests, the size limited to the work area and remembered in the state file.
class Win32Window {
public:
    struct Point {
        int x = 0;
        int y = 0;
    };
    struct Size {
        int width = 0;
        int height = 0;
    };

    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Creates the window hidden and initialises it; origin and size in units of 96 DPI.
    bool open(const std::wstring& title, Point origin, Size size);
    // Runs the tear-down hook (with the window handle still valid), destroys the native window
    // and, when no window object is left, unregisters the window class.
    void dispose();

    void setContentView(HWND content);
    bool reveal();
    void minimize();
    void toggleMaximize();
    bool isMaximized() const;
    void requestClose();
    void setQuitOnClose(bool quitOnClose) { m_quitOnClose = quitOnClose; }

    HWND handle() const { return m_window; }
    RECT clientArea() const;

protected:
    virtual LRESULT handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    virtual bool initialize() { return true; }
    virtual void teardown() {}

    bool m_miniMode = false; // set by the host window; the size is never saved meanwhile

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    void saveSizeIfRestored();
    // Gives the keyboard to the content's own target (the app's root view inside the view).
    void focusContent();

    bool m_quitOnClose = false;
    HWND m_window = nullptr;
    HWND m_content = nullptr;
    bool m_tornDown = false;
    bool m_destroying = false;
};

} // namespace tavix::win32

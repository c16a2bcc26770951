#pragma once

#include <windows.h>

#include <functional>

namespace tavix::engine {

// The engine's view: a child window that shows the engine's frames. The app's root view lives
// in it as a child window that always fills it and takes the keyboard focus given to the view;
// behind it (never under it) the view paints the background colour. The next-frame callback
// runs once, on the UI thread, from the message loop, when the app says its root view holds its
// first frame (TAVIX_FIRST_FRAME_MESSAGE); once armed, an app that never says so is shown after
// kFirstFrameLimitMs all the same.
class EngineView {
public:
    static constexpr UINT kFirstFrameLimitMs = 15000;

    EngineView(int width, int height);
    ~EngineView();
    EngineView(const EngineView&) = delete;
    EngineView& operator=(const EngineView&) = delete;

    HWND nativeWindow() const { return m_window; }
    bool isValid() const { return m_window != nullptr; }

    // The window inside `view` that takes the keyboard given to the view: the app's root view (a
    // child shown and enabled), else the view itself. Decided by the child's own state, not its
    // ancestors': the host's window may still be hidden.
    static HWND focusTarget(HWND view);

    void setNextFrameCallback(std::function<void()> callback);
    void armFirstFrame();
    void forceRedraw();

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    void renderFrame(int width, int height);
    void paint();
    void frameReady();
    void fitChildren(int width, int height);

    HWND m_parking = nullptr; // message-only parent until the host adopts the view
    HWND m_window = nullptr;
    HBITMAP m_frame = nullptr;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    bool m_firstFrameDone = false;
    UINT m_firstFrameMessage = 0;
    std::function<void()> m_nextFrame;
};

} // namespace tavix::engine

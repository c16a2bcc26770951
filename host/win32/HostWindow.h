#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "host/core/HostChannel.h"
#include "host/core/WindowActions.h"
#include "host/win32/DesktopFeatures.h"
#include "host/win32/Win32Window.h"
#include "host/win32/engine/EngineProject.h"
#include "host/win32/engine/EngineViewController.h"

namespace tavix::win32 {

// The host's main window: runs the engine with the application inside, acts on the channel's
// window methods and carries mini mode; it owns the channel and the desktop features, which
// answer the rest.
class HostWindow : public Win32Window, private host::WindowActions {
public:
    explicit HostWindow(engine::EngineProject project);
    ~HostWindow() override;

    // Called by the main loop after each message, where no modal loop runs: ends the window when
    // a quit was asked.
    void finishQuitIfAsked();
    // Every message the loop takes, before it is dispatched: the left button's presses and
    // releases on the window and the view inside are noted for "startDrag".
    void noteInput(const MSG& message);

    // The host's events to the app.
    void notifyHidden(bool hidden);
    void notifyMedia(const char* action);
    // Hides the window and ends the modal loops of the thread's other windows (a dialog's, a
    // menu's); the app ends once control is back in the main loop, never inside one of them.
    void quit() override;

protected:
    LRESULT handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
    bool initialize() override;
    void teardown() override;

private:
    // The window channel's methods.
    void minimize() override;
    void toggleMaximize() override;
    void requestClose() override;
    bool isMaximized() override;
    bool inMiniMode() override { return m_inMiniMode; }
    void startDrag(Done done) override;
    void startResize(int32_t edge, Done done) override;
    void resizeBy(int32_t dx, int32_t dy) override;
    void setMiniMode(bool enabled) override;
    void closeOtherWindows();
    void openChannel(engine::Engine& engine);
    void closeChannel();

    engine::EngineProject m_project;
    std::unique_ptr<engine::EngineViewController> m_viewController;
    std::unique_ptr<host::HostChannel> m_channel;

    bool m_quitting = false; // once set, a close never hides to the tray
    bool m_quitAsked = false;
    std::unique_ptr<DesktopFeatures> m_features;

    // The last press of the left button and the release after it, in screen pixels.
    std::optional<POINT> m_press;
    std::optional<POINT> m_release;

    bool m_inMiniMode = false;
    bool m_maximizedBeforeMini = false;
    RECT m_rectBeforeMini{};
};

} // namespace tavix::win32

#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "host/core/HostActions.h"
#include "host/core/HostChannel.h"
#include "host/win32/Win32Window.h"
#include "host/win32/engine/EngineProject.h"
#include "host/win32/engine/EngineViewController.h"

namespace tavix::win32 {

// The host's main window: runs the engine with the application inside, answers the window
// channel and carries mini mode.
class HostWindow : public Win32Window, private host::HostActions {
public:
    explicit HostWindow(engine::EngineProject project);
    ~HostWindow() override;

    void SetMiniMode(bool enabled);

protected:
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
    bool Initialize() override;
    void Teardown() override;

private:
    // The window channel's methods.
    void minimize() override;
    void toggleMaximize() override;
    void requestClose() override;
    void quit() override;
    bool isMaximized() override;
    bool inMiniMode() override { return m_inMiniMode; }
    void startDrag(Done done) override;
    void startResize(int32_t edge, Done done) override;
    void resizeBy(int32_t dx, int32_t dy) override;
    void setMiniMode(bool enabled) override { SetMiniMode(enabled); }

    void NotifyWindowHidden(bool hidden);
    void ShowFromTray();
    void openChannel(engine::Engine& engine);
    void closeChannel();

    engine::EngineProject m_project;
    std::unique_ptr<engine::EngineViewController> m_viewController;
    std::unique_ptr<host::HostChannel> m_channel;

    UINT m_taskbarButtonCreatedMessage = 0;
    UINT m_taskbarCreatedMessage = 0;
    UINT m_showWindowMessage = 0;

    bool m_quitting = false; // once set, a close never hides to the tray

    HICON m_iconPrev = nullptr;
    HICON m_iconPlay = nullptr;
    HICON m_iconPause = nullptr;
    HICON m_iconNext = nullptr;

    bool m_inMiniMode = false;
    bool m_maximizedBeforeMini = false;
    RECT m_rectBeforeMini{};
};

} // namespace tavix::win32

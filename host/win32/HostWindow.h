#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "host/core/HostChannel.h"
#include "host/core/WindowActions.h"
#include "host/core/TrayLabels.h"
#include "host/core/desktop/MediaKeys.h"
#include "host/core/discord/DiscordPresence.h"
#include "host/core/visualizer/LoopbackAnalyzer.h"
#include "host/win32/Win32Window.h"
#include "host/win32/discord/DiscordPipe.h"
#include "host/win32/media/MediaSession.h"
#include "host/win32/media/WinRtRuntime.h"
#include "host/win32/process/PerformanceLimits.h"
#include "host/win32/shell/ThumbButtons.h"
#include "host/win32/shell/TrayIcon.h"
#include "host/win32/engine/EngineProject.h"
#include "host/win32/engine/EngineViewController.h"

namespace tavix::win32 {

// The host's main window: runs the engine with the application inside, answers the window
// channel and carries mini mode.
class HostWindow : public Win32Window, private host::WindowActions {
public:
    explicit HostWindow(engine::EngineProject project);
    ~HostWindow() override;

    void SetMiniMode(bool enabled);
    // Called by the main loop after each message, where no modal loop runs: ends the window when
    // a quit was asked.
    void FinishQuitIfAsked();
    // Every message the loop takes, before it is dispatched: the left button's presses and
    // releases on the window and the view inside are noted for "startDrag".
    void NoteInput(const MSG& message);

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
    // Enters the feature methods of the window channel into `table`.
    void answerFeatures(host::MethodTable& table);
    void setCloseToTray(const window::SetCloseToTray& call);
    void setPlayback(const std::optional<window::SetPlayback>& call);
    void mediaInfo(const window::MediaInfo& call);

    // The tray, taskbar, hotkey and media-key messages; false when `message` is none of them.
    bool HandleFeatureMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result);
    void NotifyWindowHidden(bool hidden);
    void NotifyMediaAction(const char* action);
    void ShowFromTray();
    void AddTrayIcon();
    void UpdateThumbButtons();
    void RefreshThumbButtonsIfAdded();
    int32_t ApplyGlobalHotkeys(bool enable);
    void UnregisterGlobalHotkeys();
    void OnTrayCallback(LPARAM lparam);
    bool OnCommand(WPARAM wparam);
    void OnMediaKey(WPARAM virtualKey);
    void OnMediaButton(WPARAM code);
    void InstallMediaKeyHook();
    void RemoveMediaKeyHook();
    // Hides the window and ends the modal loops of the thread's other windows (a dialog's, a
    // menu's); the app ends once control is back in the main loop, never inside one of them.
    void Quit();
    void CloseOtherWindows();
    void openChannel(engine::Engine& engine);
    void closeChannel();

    engine::EngineProject m_project;
    std::unique_ptr<engine::EngineViewController> m_viewController;
    std::unique_ptr<host::HostChannel> m_channel;

    UINT m_taskbarButtonCreatedMessage = 0;
    UINT m_taskbarCreatedMessage = 0;
    UINT m_showWindowMessage = 0;

    bool m_quitting = false; // once set, a close never hides to the tray
    bool m_quitAsked = false;
    bool m_closeToTray = false;
    bool m_playing = false;
    bool m_hasTrack = false;
    std::u16string m_title;
    host::TrayLabels m_labels;
    bool m_mediaKeysEnabled = true;
    bool m_hotkeysRegistered = false;
    host::MediaKeyGate m_mediaKeyGate;

    TrayIcon m_trayIcon;
    ThumbButtons m_thumbButtons;
    SystemProcessLimitCalls m_processCalls;
    PerformanceLimits m_limits{m_processCalls};
    DiscordPipe m_discordPipe;
    host::DiscordPresence m_discord{m_discordPipe};
    host::LoopbackAnalyzer m_analyzer;
    winrt::SystemWinRtRuntime m_winrt;
    std::unique_ptr<MediaSession> m_mediaSession; // made on the first "mediaInfo"

    HICON m_iconPrev = nullptr;
    HICON m_iconPlay = nullptr;
    HICON m_iconPause = nullptr;
    HICON m_iconNext = nullptr;

    // The last press of the left button and the release after it, in screen pixels.
    std::optional<POINT> m_press;
    std::optional<POINT> m_release;

    bool m_inMiniMode = false;
    bool m_maximizedBeforeMini = false;
    RECT m_rectBeforeMini{};
};

} // namespace tavix::win32

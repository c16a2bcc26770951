#pragma once

#include <windows.h>

#include <memory>

#include "host/core/desktop/HostFeatures.h"
#include "host/core/discord/DiscordPresence.h"
#include "host/core/visualizer/LoopbackAnalyzer.h"
#include "host/win32/discord/DiscordPipe.h"
#include "host/win32/media/MediaSession.h"
#include "host/win32/media/WinRtRuntime.h"
#include "host/win32/process/PerformanceLimits.h"
#include "host/win32/shell/ThumbButtons.h"
#include "host/win32/shell/TrayIcon.h"

namespace tavix::win32 {

class HostWindow;

// The host's desktop features on Windows: the tray and close to tray, the taskbar's thumbnail
// buttons, global hotkeys and the media-key hook, the system media controls, the Discord
// presence, the visualizer's capture and the process limits. The window it serves outlives it.
class DesktopFeatures final : public host::HostFeatures {
public:
    explicit DesktopFeatures(HostWindow& owner);
    ~DesktopFeatures() override;

    // Once the window has its handle: the shell's messages, the button icons, the key hook.
    void start();
    // The tray, taskbar, hotkey and media-key messages; false when `message` is none of them.
    bool handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result);

protected:
    bool windowVisible() const override;
    void hideWindow() override;
    void bringBack() override;
    void quitProgram() override;
    void sendMedia(const char* action) override;
    void addTrayIcon() override;
    void removeTrayIcon() override;
    void refreshTray() override;
    void switchMediaKeys(bool) override {} // the hook stays; the rule drops the keys
    int32_t applyHotkeys(bool enabled) override;
    void applyLimits(int32_t ramMb, int32_t cpuPercent) override;
    void trimMemory() override;
    void startVisualizer() override;
    void stopVisualizer() override;
    host::BandLevels visualizerBands() const override;
    void showMediaInfo(const window::MediaInfo& call) override;
    void setPresence(const window::Discord& call) override;
    void endPresence() override;
    void stopFeatures() override;

private:
    HWND handle() const;
    void updateThumbButtons();
    void refreshThumbButtonsIfAdded();
    void unregisterHotkeys();
    void onTrayCallback(LPARAM lparam);
    bool onCommand(WPARAM wparam);
    void onMediaKey(WPARAM virtualKey);
    void installMediaKeyHook();
    void removeMediaKeyHook();

    HostWindow& m_window;
    UINT m_taskbarButtonCreatedMessage = 0;
    UINT m_taskbarCreatedMessage = 0;
    UINT m_showWindowMessage = 0;
    bool m_hotkeysRegistered = false;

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
};

} // namespace tavix::win32

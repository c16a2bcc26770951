// The host window's tray icon, taskbar buttons, hotkeys, media keys and the feature methods of
// the window channel.
#include "host/win32/HostWindow.h"

#include "host/core/HotkeyTable.h"
#include "host/core/desktop/TrayMenu.h"
#include "host/win32/HostMessages.h"
#include "host/win32/WideText.h"
#include "host/win32/shell/TrayPopupMenu.h"

namespace tavix::win32 {

namespace {

// Process-wide: the low-level hook and the window it posts to.
HHOOK g_mediaKeyHook = nullptr;
// Set by InstallMediaKeyHook and cleared by RemoveMediaKeyHook; while it is null the hook posts
// nothing.
HWND g_hookTarget = nullptr;

// The four codes are consecutive, so MediaKeyHook tests them as one range from kMediaNext to
// kMediaPlayPause, and OnMediaKey maps each back to its action.
constexpr DWORD kMediaNext = 0xB0;
constexpr DWORD kMediaPrevious = 0xB1;
constexpr DWORD kMediaStop = 0xB2;
constexpr DWORD kMediaPlayPause = 0xB3;

// A key missing from the switch gives 0, which RegisterHotKey then receives as the key.
UINT virtualKeyOf(host::HotkeyKey key)
{
    switch (key) {
    case host::HotkeyKey::Space: return VK_SPACE;
    case host::HotkeyKey::Right: return VK_RIGHT;
    case host::HotkeyKey::Left: return VK_LEFT;
    case host::HotkeyKey::Up: return VK_UP;
    case host::HotkeyKey::Down: return VK_DOWN;
    }
    return 0;
}

LRESULT CALLBACK MediaKeyHook(int code, WPARAM wparam, LPARAM lparam)
{
    // Runs on the UI thread through its message loop: it only posts, and always passes the key on.
    if (code == HC_ACTION && wparam == WM_KEYDOWN && g_hookTarget) {
        // Only WM_KEYDOWN is looked at, so releases and WM_SYSKEYDOWN (a key pressed with Alt)
        // post nothing.
        const DWORD key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lparam)->vkCode;
        if (key >= kMediaNext && key <= kMediaPlayPause)
            PostMessageW(g_hookTarget, WM_APP_MEDIAKEY, key, 0);
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

// Milliseconds since system start; the 64-bit count does not wrap, so the media key gate can
// compare times by subtraction.
int64_t nowMs()
{
    return static_cast<int64_t>(GetTickCount64());
}

} // namespace

void HostWindow::InstallMediaKeyHook()
{
    // The target is updated on every call, but the hook is installed once per process, so a second
    // call only redirects the posts.
    g_hookTarget = GetHandle();
    if (!g_mediaKeyHook)
        g_mediaKeyHook = SetWindowsHookExW(WH_KEYBOARD_LL, &MediaKeyHook, GetModuleHandleW(nullptr), 0);
}

void HostWindow::RemoveMediaKeyHook()
{
    if (g_mediaKeyHook)
        UnhookWindowsHookEx(g_mediaKeyHook);
    // Both are cleared even when no hook was installed, so a later install starts fresh.
    g_mediaKeyHook = nullptr;
    g_hookTarget = nullptr;
}

void HostWindow::NotifyMediaAction(const char* action)
{
    if (m_channel && action)
        m_channel->NotifyMediaAction(action);
}

void HostWindow::AddTrayIcon()
{
    m_trayIcon.AddTrayIcon(GetHandle(), host::trayTipText(m_hasTrack, m_title));
}

void HostWindow::ShowFromTray()
{
    // A minimised window is restored and a hidden one is shown; the channel is then told the
    // window is visible. The tray icon stays only while close-to-tray is on.
    HWND window = GetHandle();
    ShowWindow(window, IsIconic(window) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(window);
    NotifyWindowHidden(false);
    if (!m_closeToTray)
        m_trayIcon.RemoveTrayIcon();
}

void HostWindow::UpdateThumbButtons()
{
    ThumbButtonState state;
    state.labels = &m_labels;
    state.playing = m_playing;
    state.hasTrack = m_hasTrack;
    state.title = m_title;
    state.prev = m_iconPrev;
    state.play = m_iconPlay;
    state.pause = m_iconPause;
    state.next = m_iconNext;
    m_thumbButtons.UpdateThumbButtons(GetHandle(), state);
}

void HostWindow::RefreshThumbButtonsIfAdded()
{
    // The taskbar list is made only once the taskbar announced the window's button.
    if (m_thumbButtons.exists() && m_thumbButtons.added())
        UpdateThumbButtons();
}

void HostWindow::UnregisterGlobalHotkeys()
{
    if (!m_hotkeysRegistered)
        return;
    for (const host::HotkeyEntry& entry : host::HotkeyTable)
        UnregisterHotKey(GetHandle(), entry.id);
    m_hotkeysRegistered = false;
}

int32_t HostWindow::ApplyGlobalHotkeys(bool enable)
{
    // Unregistering first lets a repeated enable re-register the same ids instead of failing
    // against its own earlier registrations.
    UnregisterGlobalHotkeys();
    if (!enable)
        return 0;
    int32_t failed = 0;
    for (const host::HotkeyEntry& entry : host::HotkeyTable) {
        // Ctrl+Alt plus the key; entries that disallow repeat add MOD_NOREPEAT, so holding the key
        // fires once.
        const UINT modifiers = MOD_CONTROL | MOD_ALT | (entry.repeatAllowed ? 0 : MOD_NOREPEAT);
        if (!RegisterHotKey(GetHandle(), entry.id, modifiers, virtualKeyOf(entry.key)))
            ++failed; // held by another program
    }
    // Set even when every entry failed, so the next unregister still tries each id. For example,
    // with two entries taken by other programs the call returns 2.
    m_hotkeysRegistered = true;
    return failed;
}

void HostWindow::OnTrayCallback(LPARAM lparam)
{
    // The low word carries the mouse event: a right click or context key opens the menu, and a
    // single or double left click brings the window back.
    switch (LOWORD(lparam)) {
    case WM_RBUTTONUP:
    case WM_CONTEXTMENU: ShowTrayMenu(GetHandle(), host::TrayMenuItems(m_labels, m_playing, m_hasTrack)); break;
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK: ShowFromTray(); break;
    default: break;
    }
}

bool HostWindow::OnCommand(WPARAM wparam)
{
    const int32_t id = LOWORD(wparam);
    const bool thumbnailId = id == host::kThumbPrevious || id == host::kThumbPlayPause || id == host::kThumbNext;
    // For the three taskbar-button ids, only a high word equal to kThumbButtonClicked counts; any
    // other notification for them is left unhandled.
    if (thumbnailId && HIWORD(wparam) != kThumbButtonClicked)
        return false;
    const host::TrayCommandEffect effect = host::trayCommandFor(id);
    switch (effect.command) {
    case host::TrayCommand::Show: ShowFromTray(); return true;
    case host::TrayCommand::Quit: Quit(); return true;
    case host::TrayCommand::Media: NotifyMediaAction(effect.mediaAction); return true;
    case host::TrayCommand::None: break;
    }
    // Ids that map to no command return false, so the caller's default handling still runs.
    return false;
}

void HostWindow::OnMediaKey(WPARAM virtualKey)
{
    // The gate notes every key before the enabled and track checks, so a press the hook saw also
    // holds back the overlay's report of it while media keys are off.
    m_mediaKeyGate.noteKey(nowMs());
    if (!m_mediaKeysEnabled || !m_hasTrack)
        return;
    switch (virtualKey) {
    case kMediaNext: NotifyMediaAction(host::mediaKeyAction(host::MediaKey::Next)); break;
    case kMediaPrevious: NotifyMediaAction(host::mediaKeyAction(host::MediaKey::Previous)); break;
    case kMediaStop: NotifyMediaAction(host::mediaKeyAction(host::MediaKey::Stop)); break;
    case kMediaPlayPause: NotifyMediaAction(host::mediaKeyAction(host::MediaKey::PlayPause)); break;
    default: break;
    }
}

void HostWindow::OnMediaButton(WPARAM code)
{
    // The overlay reports a key the hook has already seen: one press, one action.
    if (!m_mediaKeyGate.allowsButton(nowMs()))
        return;
    NotifyMediaAction(host::mediaButtonAction(static_cast<int32_t>(code)));
}

bool HostWindow::HandleFeatureMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result)
{
    // Every message handled here answers 0.
    result = 0;
    if (message == WM_HOTKEY) {
        NotifyMediaAction(host::hotkeyAction(static_cast<int32_t>(wparam)));
        return true;
    }
    if (message == WM_APP_MEDIABUTTON) {
        OnMediaButton(wparam);
        return true;
    }
    if (message == WM_APP_MEDIAKEY) {
        OnMediaKey(wparam);
        return true;
    }
    // While m_quitting is set, WM_CLOSE is not intercepted and returns false, so the close goes
    // ahead.
    if (message == WM_CLOSE && m_closeToTray && !m_quitting) {
        AddTrayIcon();
        ShowWindow(window, SW_HIDE);
        NotifyWindowHidden(true);
        return true;
    }
    // A registered message id is 0 when registration failed; the check keeps message 0 from
    // matching it.
    if (m_taskbarButtonCreatedMessage != 0 && message == m_taskbarButtonCreatedMessage) {
        // The taskbar made the button anew, so the earlier buttons are forgotten and added again.
        m_thumbButtons.forgetAdded();
        UpdateThumbButtons();
        return true;
    }
    if (m_taskbarCreatedMessage != 0 && message == m_taskbarCreatedMessage) {
        // A recreated taskbar has lost the icon; it is added back when close-to-tray is on or the
        // window is hidden in the tray.
        m_trayIcon.forgetShown();
        if (m_closeToTray || !IsWindowVisible(window))
            AddTrayIcon();
        return true;
    }
    if (m_showWindowMessage != 0 && message == m_showWindowMessage) {
        ShowFromTray();
        return true;
    }
    if (message == WM_APP_TRAY) {
        OnTrayCallback(lparam);
        return true;
    }
    // Only WM_COMMAND can return false after reaching a handler; any other message not matched
    // above is left to the caller.
    if (message == WM_COMMAND)
        return OnCommand(wparam);
    return false;
}

void HostWindow::answerFeatures(host::MethodTable& table)
{
    // SetGlobalHotkeys hands the failed-registration count back to the channel, and
    // VisualizerBands returns the current levels as a vector of doubles.
    table.on<window::SetCloseToTray>([this](const window::SetCloseToTray& call) { setCloseToTray(call); });
    table.on<window::SetPlayback>([this](const std::optional<window::SetPlayback>& call) { setPlayback(call); });
    table.on<window::SetMediaKeys>([this](const window::SetMediaKeys& call) { m_mediaKeysEnabled = call.enabled; });
    table.on<window::SetGlobalHotkeys>(
        [this](const window::SetGlobalHotkeys& call) { return ApplyGlobalHotkeys(call.enabled); });
    table.on<window::SetPerformanceLimits>([this](const window::SetPerformanceLimits& call) {
        m_limits.ApplyPerformanceLimits(call.ramMb, call.cpuPercent);
    });
    table.on<window::TrimMemory>([this](const window::TrimMemory&) { m_limits.TrimMemory(); });
    table.on<window::VisualizerStart>([this](const window::VisualizerStart&) { m_analyzer.Start(); });
    table.on<window::VisualizerStop>([this](const window::VisualizerStop&) { m_analyzer.Stop(); });
    table.on<window::VisualizerBands>([this](const window::VisualizerBands&) {
        const host::BandLevels bands = m_analyzer.Bands();
        return std::vector<double>(bands.begin(), bands.end());
    });
    table.on<window::MediaInfo>([this](const window::MediaInfo& call) { mediaInfo(call); });
    table.on<window::Discord>([this](const std::optional<window::Discord>& call) {
        if (call)
            m_discord.DiscordSetActivity(call->clientId, call->title, call->artist, call->startMs, call->endMs);
        else
            m_discord.DiscordDisconnect();
    });
}

void HostWindow::setCloseToTray(const window::SetCloseToTray& call)
{
    // An absent value leaves the setting unchanged, while the labels are applied on every call.
    if (call.enabled)
        m_closeToTray = *call.enabled;
    m_labels.apply(call);
    if (m_closeToTray)
        AddTrayIcon();
    else if (IsWindowVisible(GetHandle()))
        m_trayIcon.RemoveTrayIcon(); // a window hidden in the tray keeps its icon
    RefreshThumbButtonsIfAdded();
}

void HostWindow::setPlayback(const std::optional<window::SetPlayback>& call)
{
    // An absent call keeps the last state but still refreshes the buttons and the tip. An empty
    // title counts as no track, which also makes OnMediaKey ignore keys.
    if (call) {
        m_playing = call->playing;
        m_title = host::Utf8ToWide(call->title);
        m_hasTrack = !m_title.empty();
    }
    RefreshThumbButtonsIfAdded();
    m_trayIcon.UpdateTrayTip(host::trayTipText(m_hasTrack, m_title));
}

void HostWindow::mediaInfo(const window::MediaInfo& call)
{
    // The session is made on first use; if its init fails, nothing is kept and this call is
    // dropped.
    if (!m_mediaSession) {
        auto session = std::make_unique<MediaSession>(m_winrt);
        if (!session->MediaSessionInit(GetHandle(), WM_APP_MEDIABUTTON))
            return; // tried again with the next call
        m_mediaSession = std::move(session);
    }
    // A clearing call empties the session; otherwise each text field is converted to wide text
    // before the update.
    if (call.clears())
        m_mediaSession->MediaSessionClear();
    else
        m_mediaSession->MediaSessionUpdate(host::Utf8ToWide(call.title), host::Utf8ToWide(call.artist),
            host::Utf8ToWide(call.album), call.playing, call.positionMs, call.durationMs,
            host::Utf8ToWide(call.thumbnail));
}

} // namespace tavix::win32

/*
 * Carries out the host's desktop features on Windows for one HostWindow. start registers the
 * shell's broadcast messages, loads the thumbnail-button icons and installs a low-level keyboard
 * hook. handleMessage then routes window messages to the tray, the thumbnail buttons, the hotkeys
 * and the media keys, and stopFeatures releases all of these. Media keys arrive two ways: the hook
 * posts WM_APP_MEDIAKEY to the window, and the media session is given WM_APP_MEDIABUTTON to post;
 * both end in the base class's handlers with a millisecond tick. The hook and its target are
 * process globals, shared by every instance.
 */
#include "host/win32/DesktopFeatures.h"

#include "host/core/HotkeyTable.h"
#include "host/core/TextConversion.h"
#include "host/win32/HostMessages.h"
#include "host/win32/HostWindow.h"
#include "host/win32/SingleInstance.h"
#include "host/win32/capture/WasapiCaptureSource.h"
#include "host/win32/process/ChildProcesses.h"
#include "host/win32/shell/TrayPopupMenu.h"

namespace tavix::win32 {

namespace {

// Process-wide: the low-level hook and the window it posts to.
HHOOK g_mediaKeyHook = nullptr;
// Null while no hook is installed, so a key that arrives after removal is not posted anywhere.
HWND g_hookTarget = nullptr;

// The hook tests these as one range, so they must stay consecutive: 0xB0 to 0xB3 passes all four
// media keys and nothing else.
constexpr DWORD kMediaNext = 0xB0;
constexpr DWORD kMediaPrevious = 0xB1;
constexpr DWORD kMediaStop = 0xB2;
constexpr DWORD kMediaPlayPause = 0xB3;

// Resource ids of the thumbnail-button icons.
constexpr int kIconPrev = 102;
constexpr int kIconPlay = 103;
constexpr int kIconPause = 104;
constexpr int kIconNext = 105;

UINT virtualKeyOf(host::HotkeyKey key)
{
    switch (key) {
    case host::HotkeyKey::Space: return VK_SPACE;
    case host::HotkeyKey::Right: return VK_RIGHT;
    case host::HotkeyKey::Left: return VK_LEFT;
    case host::HotkeyKey::Up: return VK_UP;
    case host::HotkeyKey::Down: return VK_DOWN;
    }
    // A value outside the listed keys gives 0.
    return 0;
}

LRESULT CALLBACK mediaKeyHook(int code, WPARAM wparam, LPARAM lparam)
{
    // Runs on the UI thread through its message loop: it only posts, and always passes the key on.
    if (code == HC_ACTION && wparam == WM_KEYDOWN && g_hookTarget) {
        // For WH_KEYBOARD_LL, lparam points at a KBDLLHOOKSTRUCT.
        const DWORD key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lparam)->vkCode;
        if (key >= kMediaNext && key <= kMediaPlayPause)
            PostMessageW(g_hookTarget, WM_APP_MEDIAKEY, key, 0);
    }
    // Every key is passed on, media keys included, so other programs and the system still receive
    // them.
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

int64_t nowMs()
{
    // Milliseconds since boot; the 64-bit count does not wrap the way GetTickCount's 32-bit one
    // does after about 49.7 days.
    return static_cast<int64_t>(GetTickCount64());
}

HICON loadSmallIcon(int id)
{
    // The icon is loaded at the system's small-icon size from the program's own resources; a
    // missing resource gives null, which destroyIcon accepts.
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_ICON,
        GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
}

// The handle is taken by reference and set to null, so a second stopFeatures does not destroy it
// twice.
void destroyIcon(HICON& icon)
{
    if (icon)
        DestroyIcon(icon);
    icon = nullptr;
}

} // namespace

DesktopFeatures::DesktopFeatures(HostWindow& owner)
    : m_window(owner), m_analyzer(std::make_unique<WasapiCaptureSource>())
{}

DesktopFeatures::~DesktopFeatures()
{
    teardown();
}

HWND DesktopFeatures::handle() const
{
    return m_window.handle();
}

void DesktopFeatures::start()
{
    // Each name gives the same id in every process, or 0 on failure; the checks below and in
    // handleMessage skip a 0.
    m_taskbarButtonCreatedMessage = RegisterWindowMessageW(L"TaskbarButtonCreated");
    m_taskbarCreatedMessage = RegisterWindowMessageW(L"TaskbarCreated");
    m_showWindowMessage = RegisterWindowMessageW(kShowWindowMessage);
    // All three come from processes of lower integrity (Explorer); without "TaskbarCreated" an
    // elevated host would never get its icon back after Explorer restarts.
    for (const UINT message : {m_taskbarButtonCreatedMessage, m_taskbarCreatedMessage, m_showWindowMessage}) {
        if (message)
            ChangeWindowMessageFilterEx(handle(), message, MSGFLT_ALLOW, nullptr);
    }

    m_iconPrev = loadSmallIcon(kIconPrev);
    m_iconPlay = loadSmallIcon(kIconPlay);
    m_iconPause = loadSmallIcon(kIconPause);
    m_iconNext = loadSmallIcon(kIconNext);

    // Without the hook media keys reach the player only through the system media controls.
    installMediaKeyHook();
}

// The hook, the hotkeys and the icons check their own state, so repeating this call does not
// release them twice.
void DesktopFeatures::stopFeatures()
{
    // Descendants end while the engine and the app are still alive.
    terminateChildProcesses();
    removeMediaKeyHook();
    unregisterHotkeys();
    m_analyzer.stop();
    m_limits.closeJob();
    m_discord.disconnect();
    m_mediaSession.reset();
    m_trayIcon.remove();
    m_thumbButtons.release();
    destroyIcon(m_iconPrev);
    destroyIcon(m_iconPlay);
    destroyIcon(m_iconPause);
    destroyIcon(m_iconNext);
}

bool DesktopFeatures::handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result)
{
    // Every message handled here answers 0; the caller returns this value.
    result = 0;
    if (message == WM_HOTKEY) {
        hotkeyPressed(static_cast<int32_t>(wparam));
        return true;
    }
    if (message == WM_APP_MEDIABUTTON) {
        // The overlay reports a key the hook has already seen: one press, one action.
        mediaButtonPressed(host::mediaButtonAction(static_cast<int32_t>(wparam)), nowMs());
        return true;
    }
    if (message == WM_APP_MEDIAKEY) {
        onMediaKey(wparam);
        return true;
    }
    // The check against 0 matters: a failed registration leaves 0, and WM_NULL, which is also 0,
    // would otherwise match.
    if (m_taskbarButtonCreatedMessage != 0 && message == m_taskbarButtonCreatedMessage) {
        // The taskbar has made the window's button again and the earlier buttons are gone, so they
        // are added anew.
        m_thumbButtons.forgetAdded();
        updateThumbButtons();
        return true;
    }
    if (m_taskbarCreatedMessage != 0 && message == m_taskbarCreatedMessage) {
        m_trayIcon.forgetShown();
        // Explorer restarted and lost the tray icon; it comes back only when the window closes to
        // the tray or is hidden now.
        if (closesToTray() || !IsWindowVisible(window))
            addTrayIcon();
        return true;
    }
    if (m_showWindowMessage != 0 && message == m_showWindowMessage) {
        showFromTray();
        return true;
    }
    if (message == WM_APP_TRAY) {
        onTrayCallback(lparam);
        return true;
    }
    if (message == WM_COMMAND)
        return onCommand(wparam);
    return false;
}

// --- the window

bool DesktopFeatures::windowVisible() const
{
    return IsWindowVisible(handle()) != FALSE;
}

void DesktopFeatures::hideWindow()
{
    ShowWindow(handle(), SW_HIDE);
    m_window.notifyHidden(true);
}

void DesktopFeatures::bringBack()
{
    HWND window = handle();
    // A minimised window needs SW_RESTORE; SW_SHOW alone would leave it minimised.
    ShowWindow(window, IsIconic(window) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(window);
    m_window.notifyHidden(false);
}

void DesktopFeatures::quitProgram()
{
    m_window.quit();
}

void DesktopFeatures::sendMedia(const char* action)
{
    m_window.notifyMedia(action);
}

// --- tray and taskbar

void DesktopFeatures::addTrayIcon()
{
    m_trayIcon.add(handle(), trayTip());
}

void DesktopFeatures::removeTrayIcon()
{
    m_trayIcon.remove();
}

void DesktopFeatures::refreshTray()
{
    refreshThumbButtonsIfAdded();
    m_trayIcon.updateTip(trayTip());
}

void DesktopFeatures::updateThumbButtons()
{
    ThumbButtonState state;
    state.labels = &labels();
    state.playing = playing();
    state.hasTrack = hasTrack();
    state.title = title();
    state.prev = m_iconPrev;
    state.play = m_iconPlay;
    state.pause = m_iconPause;
    state.next = m_iconNext;
    m_thumbButtons.update(handle(), state);
}

void DesktopFeatures::refreshThumbButtonsIfAdded()
{
    // The taskbar list is made only once the taskbar announced the window's button.
    if (m_thumbButtons.exists() && m_thumbButtons.added())
        updateThumbButtons();
}

void DesktopFeatures::onTrayCallback(LPARAM lparam)
{
    // The low word of lparam carries the mouse or menu event.
    switch (LOWORD(lparam)) {
    case WM_RBUTTONUP:
    case WM_CONTEXTMENU: showTrayMenu(handle(), trayMenu()); break;
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK: showFromTray(); break;
    default: break;
    }
}

bool DesktopFeatures::onCommand(WPARAM wparam)
{
    const int32_t id = LOWORD(wparam);
    // Thumbnail ids count only with kThumbButtonClicked in the high word; any other WM_COMMAND
    // carrying one of these ids returns false and is left to the default handling.
    const bool thumbnailId = id == host::kThumbPrevious || id == host::kThumbPlayPause || id == host::kThumbNext;
    if (thumbnailId && HIWORD(wparam) != kThumbButtonClicked)
        return false;
    return runTrayCommand(id);
}

// --- keys

void DesktopFeatures::installMediaKeyHook()
{
    // The target is set even when the hook exists already, so the keys go to the current window.
    g_hookTarget = handle();
    // Thread id 0 with the module handle makes the hook global; a failed install leaves null, and
    // the next call tries again.
    if (!g_mediaKeyHook)
        g_mediaKeyHook = SetWindowsHookExW(WH_KEYBOARD_LL, &mediaKeyHook, GetModuleHandleW(nullptr), 0);
}

void DesktopFeatures::removeMediaKeyHook()
{
    if (g_mediaKeyHook)
        UnhookWindowsHookEx(g_mediaKeyHook);
    g_mediaKeyHook = nullptr;
    g_hookTarget = nullptr;
}

void DesktopFeatures::onMediaKey(WPARAM virtualKey)
{
    switch (virtualKey) {
    case kMediaNext: mediaKeyPressed(host::MediaKey::Next, nowMs()); break;
    case kMediaPrevious: mediaKeyPressed(host::MediaKey::Previous, nowMs()); break;
    case kMediaStop: mediaKeyPressed(host::MediaKey::Stop, nowMs()); break;
    case kMediaPlayPause: mediaKeyPressed(host::MediaKey::PlayPause, nowMs()); break;
    default: break;
    }
}

void DesktopFeatures::unregisterHotkeys()
{
    if (!m_hotkeysRegistered)
        return;
    // Every id in the table is unregistered, including any whose registration failed; for those
    // UnregisterHotKey simply fails.
    for (const host::HotkeyEntry& entry : host::kHotkeyTable)
        UnregisterHotKey(handle(), entry.id);
    m_hotkeysRegistered = false;
}

int32_t DesktopFeatures::applyHotkeys(bool enabled)
{
    unregisterHotkeys();
    if (!enabled)
        return 0;
    int32_t failed = 0;
    for (const host::HotkeyEntry& entry : host::kHotkeyTable) {
        // Each key is taken with Ctrl+Alt; MOD_NOREPEAT keeps a held key from firing again, except
        // for entries that allow repeats.
        const UINT modifiers = MOD_CONTROL | MOD_ALT | (entry.repeatAllowed ? 0 : MOD_NOREPEAT);
        if (!RegisterHotKey(handle(), entry.id, modifiers, virtualKeyOf(entry.key)))
            ++failed; // held by another program
    }
    // This is set even when some registrations failed, so the next call still unregisters the
    // rest.
    m_hotkeysRegistered = true;
    // The count of combinations held elsewhere, for example 2 when two are taken by other
    // programs; 0 when hotkeys are turned off.
    return failed;
}

// --- media controls, process limits, visualizer, Discord

void DesktopFeatures::showMediaInfo(const window::MediaInfo& call)
{
    // The session is kept only after init succeeds; a failed one is discarded here.
    if (!m_mediaSession) {
        auto session = std::make_unique<MediaSession>(m_winrt);
        if (!session->init(handle(), WM_APP_MEDIABUTTON))
            return; // tried again with the next call
        m_mediaSession = std::move(session);
    }
    // Text arrives as UTF-8 and goes to the media session as wide strings.
    if (call.clears())
        m_mediaSession->clear();
    else
        m_mediaSession->update(host::utf8ToWide(call.title), host::utf8ToWide(call.artist),
            host::utf8ToWide(call.album), call.playing, call.positionMs, call.durationMs,
            host::utf8ToWide(call.thumbnail));
}

void DesktopFeatures::applyLimits(int32_t ramMb, int32_t cpuPercent)
{
    m_limits.apply(ramMb, cpuPercent);
}

void DesktopFeatures::trimMemory()
{
    m_limits.trimMemory();
}

void DesktopFeatures::startVisualizer()
{
    m_analyzer.start();
}

void DesktopFeatures::stopVisualizer()
{
    m_analyzer.stop();
}

host::BandLevels DesktopFeatures::visualizerBands() const
{
    return m_analyzer.bands();
}

void DesktopFeatures::setPresence(const window::Discord& call)
{
    m_discord.setActivity(call.clientId, call.title, call.artist, call.startMs, call.endMs);
}

void DesktopFeatures::endPresence()
{
    m_discord.disconnect();
}

} // namespace tavix::win32

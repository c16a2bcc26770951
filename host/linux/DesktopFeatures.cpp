/*
 * Linux side of the host's desktop features. The constructor builds the tray icon, the global key
 * grabs, the Discord presence over its socket, the loopback analyzer and the cgroup limits. It
 * then wires their Qt signals into the inherited HostFeatures logic (runTrayCommand, showFromTray,
 * hotkeyPressed, mediaKeyPressed), which decides what each event does. HostFeatures calls the
 * overrides here, and each one acts on the owning HostWindow or on a helper, skipping any helper
 * that is null. The media controls service is created only when media info first arrives, and the
 * destructor runs teardown.
 */
#include "DesktopFeatures.h"

#include <chrono>

#include "HostWindow.h"
#include "capture/PulseCaptureSource.h"
#include "discord/DiscordSocket.h"
#include "host/core/discord/DiscordPresence.h"
#include "host/core/visualizer/LoopbackAnalyzer.h"
#include "keys/GlobalKeys.h"
#include "mpris/MprisService.h"
#include "process/CgroupLimits.h"
#include "process/ChildProcesses.h"
#include "tray/TrayIcon.h"

using namespace tavix::host;
namespace window = tavix::window;

namespace {

// Monotonic milliseconds, so the press timestamps handed to the shared media logic keep their
// order even if the wall clock is changed.
int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

DesktopFeatures::DesktopFeatures(HostWindow& owner) : m_window(owner)
{
    m_tray = std::make_unique<TrayIcon>();
    connect(m_tray.get(), &TrayIcon::command, this, [this](int id) { runTrayCommand(id); });
    connect(m_tray.get(), &TrayIcon::clicked, this, [this] { showFromTray(); });
    // Pushes the current labels and playback state into the tray before any icon has been added.
    refreshTray();

    m_keys = std::make_unique<GlobalKeys>();
    connect(m_keys.get(), &GlobalKeys::hotkey, this, [this](int32_t id) { hotkeyPressed(id); });
    connect(m_keys.get(), &GlobalKeys::mediaKey, this, [this](MediaKey key) { mediaKeyPressed(key, steadyMs()); });
    // The grab starts only if the media-keys setting is already on.
    m_keys->setMediaKeysGrabbed(mediaKeysEnabled());

    m_discordSocket = std::make_unique<DiscordSocket>();
    // The presence holds a reference to the socket; m_discordSocket is declared before m_discord,
    // so it is destroyed after the presence that uses it.
    m_discord = std::make_unique<DiscordPresence>(*m_discordSocket);
    m_analyzer = std::make_unique<LoopbackAnalyzer>(std::make_unique<PulseCaptureSource>());
    m_limits = std::make_unique<CgroupLimits>();
}

DesktopFeatures::~DesktopFeatures()
{
    // Any features still running are stopped here, so destroying this object never leaves grabs,
    // capture or the tray icon behind.
    teardown();
}

void DesktopFeatures::stopFeatures()
{
    // Child processes are ended first, then the key grabs are released; after this the helpers no
    // longer act on the desktop, though most objects stay allocated.
    terminateChildProcesses();
    if (m_keys) {
        m_keys->setMediaKeysGrabbed(false);
        m_keys->applyHotkeys(false);
    }
    if (m_analyzer)
        m_analyzer->stop();
    m_limits.reset(); // the limits stay on the group; only our handle on it goes
    if (m_discord)
        m_discord->disconnect();
    if (m_mpris) {
        // The service is released before it is destroyed; resetting the pointer makes a later
        // showMediaInfo build a fresh one.
        m_mpris->release();
        m_mpris.reset();
    }
    removeTrayIcon();
}

// --- the window

bool DesktopFeatures::windowVisible() const
{
    return m_window.isVisible();
}

void DesktopFeatures::hideWindow()
{
    // The window is hidden only when an icon is actually shown, since the icon is then the only
    // way back.
    if (m_tray && m_tray->isShown()) {
        m_window.hide();
        m_window.notifyHidden(true); // the settle check only sees a minimise
        return;
    }
    // Without a notification area a hidden window could only come back through a second start.
    m_window.showMinimized();
}

void DesktopFeatures::bringBack()
{
    m_window.bringBack();
}

void DesktopFeatures::quitProgram()
{
    m_window.quit();
}

void DesktopFeatures::sendMedia(const char* action)
{
    m_window.notifyMedia(action);
}

// --- tray

void DesktopFeatures::refreshTray()
{
    if (m_tray)
        m_tray->update(labels(), playing(), hasTrack(), title());
}

void DesktopFeatures::addTrayIcon()
{
    // Once torn down, the icon is never added again, and it is also skipped where no notification
    // area exists.
    if (m_tray && !tornDown() && TrayIcon::available())
        m_tray->add();
}

void DesktopFeatures::removeTrayIcon()
{
    if (m_tray)
        m_tray->remove();
}

// --- keys and media controls

void DesktopFeatures::switchMediaKeys(bool enabled)
{
    // A grab takes the key from every other program, so media keys are grabbed only while on.
    if (m_keys)
        m_keys->setMediaKeysGrabbed(enabled);
}

int32_t DesktopFeatures::applyHotkeys(bool enabled)
{
    // Without a key grabber this reports 0.
    return m_keys ? m_keys->applyHotkeys(enabled) : 0;
}

void DesktopFeatures::onMediaButton(const QString& action)
{
    // The temporary Latin-1 byte array lives until the end of the full expression, so the pointer
    // stays valid during the call.
    mediaButtonPressed(action.toLatin1().constData(), steadyMs());
}

void DesktopFeatures::showMediaInfo(const window::MediaInfo& call)
{
    if (!m_mpris) {
        // Built locally and stored only once init succeeds; on failure the unique_ptr frees it and
        // m_mpris stays null.
        auto mpris = std::make_unique<MprisService>();
        if (!mpris->init())
            return; // tried again with the next call
        connect(mpris.get(), &MprisService::button, this, &DesktopFeatures::onMediaButton);
        connect(mpris.get(), &MprisService::raiseRequested, this, [this] { showFromTray(); });
        m_mpris = std::move(mpris);
    }
    if (call.clears())
        m_mpris->clear();
    else
        m_mpris->update(call);
}

// --- process limits, visualizer, Discord

void DesktopFeatures::applyLimits(int32_t ramMb, int32_t cpuPercent)
{
    if (m_limits)
        m_limits->apply(ramMb, cpuPercent);
}

void DesktopFeatures::trimMemory()
{
    // Static, so it does not need m_limits and still works after stopFeatures has dropped that
    // handle.
    CgroupLimits::trimMemory();
}

void DesktopFeatures::startVisualizer()
{
    if (m_analyzer)
        m_analyzer->start();
}

void DesktopFeatures::stopVisualizer()
{
    if (m_analyzer)
        m_analyzer->stop();
}

BandLevels DesktopFeatures::visualizerBands() const
{
    // With no analyzer the bands are a default-constructed BandLevels.
    return m_analyzer ? m_analyzer->bands() : BandLevels{};
}

void DesktopFeatures::setPresence(const window::Discord& call)
{
    if (m_discord)
        m_discord->setActivity(call.clientId, call.title, call.artist, call.startMs, call.endMs);
}

void DesktopFeatures::endPresence()
{
    if (m_discord)
        m_discord->disconnect();
}

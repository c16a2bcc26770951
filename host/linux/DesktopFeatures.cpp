#include "DesktopFeatures.h"

#include <chrono>

#include "HostWindow.h"
#include "capture/PulseCaptureSource.h"
#include "discord/DiscordSocket.h"
#include "host/core/HotkeyTable.h"
#include "host/core/TextConversion.h"
#include "host/core/desktop/TrayMenu.h"
#include "keys/GlobalKeys.h"
#include "mpris/MprisService.h"
#include "process/CgroupLimits.h"
#include "process/ChildProcesses.h"
#include "tray/TrayIcon.h"

using namespace tavix::host;
namespace window = tavix::window;

namespace {

int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

DesktopFeatures::DesktopFeatures(HostWindow& owner) : m_window(owner)
{
    m_tray = std::make_unique<TrayIcon>();
    connect(m_tray.get(), &TrayIcon::command, this, &DesktopFeatures::onTrayCommand);
    connect(m_tray.get(), &TrayIcon::clicked, this, &DesktopFeatures::showFromTray);
    refreshTray();

    m_keys = std::make_unique<GlobalKeys>();
    connect(m_keys.get(), &GlobalKeys::hotkey, this, [this](int32_t id) { notifyMedia(hotkeyAction(id)); });
    connect(m_keys.get(), &GlobalKeys::mediaKey, this, &DesktopFeatures::onMediaKey);
    m_keys->setMediaKeysGrabbed(m_mediaKeysEnabled);

    m_discordSocket = std::make_unique<DiscordSocket>();
    m_discord = std::make_unique<DiscordPresence>(*m_discordSocket);
    m_analyzer = std::make_unique<LoopbackAnalyzer>(std::make_unique<PulseCaptureSource>());
    m_limits = std::make_unique<CgroupLimits>();
}

DesktopFeatures::~DesktopFeatures()
{
    teardown();
}

void DesktopFeatures::answerOn(MethodTable& table)
{
    table.on<window::SetCloseToTray>([this](const window::SetCloseToTray& call) { setCloseToTray(call); });
    table.on<window::SetPlayback>([this](const std::optional<window::SetPlayback>& call) { setPlayback(call); });
    table.on<window::SetMediaKeys>([this](const window::SetMediaKeys& call) { setMediaKeys(call.enabled); });
    table.on<window::SetGlobalHotkeys>(
        [this](const window::SetGlobalHotkeys& call) { return setGlobalHotkeys(call.enabled); });
    table.on<window::SetPerformanceLimits>([this](const window::SetPerformanceLimits& call) {
        if (m_limits)
            m_limits->apply(call.ramMb, call.cpuPercent);
    });
    table.on<window::TrimMemory>([](const window::TrimMemory&) { CgroupLimits::trimMemory(); });
    table.on<window::VisualizerStart>([this](const window::VisualizerStart&) {
        if (m_analyzer && !m_tornDown)
            m_analyzer->Start();
    });
    table.on<window::VisualizerStop>([this](const window::VisualizerStop&) {
        if (m_analyzer)
            m_analyzer->Stop();
    });
    table.on<window::VisualizerBands>([this](const window::VisualizerBands&) {
        const BandLevels bands = m_analyzer ? m_analyzer->Bands() : BandLevels{};
        return std::vector<double>(bands.begin(), bands.end());
    });
    table.on<window::MediaInfo>([this](const window::MediaInfo& call) { mediaInfo(call); });
    table.on<window::Discord>([this](const std::optional<window::Discord>& call) { discord(call); });
}

void DesktopFeatures::teardown()
{
    if (m_tornDown)
        return;
    m_tornDown = true;
    TerminateChildProcesses();
    if (m_keys) {
        m_keys->setMediaKeysGrabbed(false);
        m_keys->applyHotkeys(false);
    }
    if (m_analyzer)
        m_analyzer->Stop();
    m_limits.reset(); // the limits stay on the group; only our handle on it goes
    if (m_discord)
        m_discord->DiscordDisconnect();
    if (m_mpris) {
        m_mpris->release();
        m_mpris.reset();
    }
    removeTrayIcon();
}

void DesktopFeatures::notifyMedia(const char* action)
{
    if (action)
        m_window.notifyMedia(action);
}

// --- tray and close to tray

void DesktopFeatures::refreshTray()
{
    if (m_tray)
        m_tray->update(m_labels, m_playing, m_hasTrack, m_title);
}

void DesktopFeatures::addTrayIcon()
{
    if (m_tray && !m_tornDown && TrayIcon::available())
        m_tray->add();
}

void DesktopFeatures::removeTrayIcon()
{
    if (m_tray)
        m_tray->remove();
}

void DesktopFeatures::hideToTray()
{
    addTrayIcon();
    if (m_tray && m_tray->isShown()) {
        m_window.hide();
        m_window.notifyHidden(true); // the settle check only sees a minimise
        return;
    }
    // Without a notification area a hidden window could only come back through a second start.
    m_window.showMinimized();
}

void DesktopFeatures::showFromTray()
{
    m_window.bringBack();
    if (!m_closeToTray)
        removeTrayIcon();
}

void DesktopFeatures::onTrayCommand(int id)
{
    const TrayCommandEffect effect = trayCommandFor(id);
    switch (effect.command) {
    case TrayCommand::Show: showFromTray(); break;
    case TrayCommand::Quit: m_window.quit(); break;
    case TrayCommand::Media: notifyMedia(effect.mediaAction); break;
    case TrayCommand::None: break;
    }
}

void DesktopFeatures::setCloseToTray(const window::SetCloseToTray& call)
{
    m_labels.apply(call);
    if (call.enabled)
        m_closeToTray = *call.enabled;
    refreshTray();
    if (m_closeToTray)
        addTrayIcon();
    else if (m_window.isVisible())
        removeTrayIcon(); // a hidden window keeps its icon
}

void DesktopFeatures::setPlayback(const std::optional<window::SetPlayback>& call)
{
    if (call) {
        m_playing = call->playing;
        m_title = Utf8ToWide(call->title);
        m_hasTrack = !m_title.empty();
    }
    refreshTray();
}

// --- keys and media controls

void DesktopFeatures::onMediaKey(MediaKey key)
{
    m_gate.noteKey(steadyMs());
    if (m_mediaKeysEnabled && m_hasTrack)
        notifyMedia(mediaKeyAction(key));
}

// The media controls' buttons pass whatever the media-keys switch says; only a press that the
// key grab has just delivered is dropped.
void DesktopFeatures::onMediaButton(const QString& action)
{
    if (m_gate.allowsButton(steadyMs()) && !action.isEmpty())
        notifyMedia(action.toLatin1().constData());
}

void DesktopFeatures::setMediaKeys(bool enabled)
{
    m_mediaKeysEnabled = enabled;
    // A grab takes the key from every other program, so media keys are grabbed only while on.
    if (m_keys && !m_tornDown)
        m_keys->setMediaKeysGrabbed(enabled);
}

int32_t DesktopFeatures::setGlobalHotkeys(bool enabled)
{
    if (!m_keys || m_tornDown)
        return 0;
    return m_keys->applyHotkeys(enabled);
}

void DesktopFeatures::mediaInfo(const window::MediaInfo& call)
{
    if (m_tornDown)
        return;
    if (!m_mpris) {
        auto mpris = std::make_unique<MprisService>();
        if (!mpris->init())
            return; // tried again with the next call
        connect(mpris.get(), &MprisService::button, this, &DesktopFeatures::onMediaButton);
        connect(mpris.get(), &MprisService::raiseRequested, this, &DesktopFeatures::showFromTray);
        m_mpris = std::move(mpris);
    }
    if (call.clears())
        m_mpris->clear();
    else
        m_mpris->update(call);
}

// --- Discord

void DesktopFeatures::discord(const std::optional<window::Discord>& call)
{
    if (!m_discord || m_tornDown)
        return;
    if (!call)
        m_discord->DiscordDisconnect();
    else
        m_discord->DiscordSetActivity(call->clientId, call->title, call->artist, call->startMs, call->endMs);
}

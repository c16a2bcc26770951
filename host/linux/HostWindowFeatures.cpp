// The desktop features of the host window: tray and close to tray, keys, media controls,
// Discord, the visualizer's capture, process limits, and their tear-down.

#include <QGuiApplication>
#include <chrono>

#include "HostWindow.h"
#include "capture/PulseCaptureSource.h"
#include "discord/DiscordSocket.h"
#include "host/core/TextConversion.h"
#include "host/core/desktop/TrayMenu.h"
#include "keys/GlobalKeys.h"
#include "mpris/MprisService.h"
#include "process/CgroupLimits.h"
#include "process/ChildProcesses.h"
#include "tray/TrayIcon.h"

using namespace tavix::host;

namespace {

int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

void HostWindow::teardown()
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
    RemoveTrayIcon();
}

void HostWindow::notifyMedia(const char* action)
{
    if (action && m_channel)
        m_channel->NotifyMediaAction(action);
}

// --- tray and close to tray

void HostWindow::refreshTray()
{
    if (m_tray)
        m_tray->update(m_labels, m_playing, m_hasTrack, m_title);
}

void HostWindow::AddTrayIcon()
{
    if (m_tray && !m_tornDown && TrayIcon::available())
        m_tray->add();
}

void HostWindow::RemoveTrayIcon()
{
    if (m_tray)
        m_tray->remove();
}

void HostWindow::hideToTray()
{
    AddTrayIcon();
    if (m_tray && m_tray->isShown()) {
        hide();
        if (m_channel)
            m_channel->NotifyWindowHidden(true); // the settle check only sees a minimise
        return;
    }
    // Without a notification area a hidden window could only come back through a second start.
    showMinimized();
}

void HostWindow::ShowFromTray()
{
    // As a restore from the taskbar does: a window minimised while maximised comes back maximised.
    if ((windowState() & Qt::WindowMinimized) && m_maximizedBeforeMinimize)
        showMaximized();
    else if (windowState() & Qt::WindowMinimized)
        showNormal();
    else
        show();
    raise();
    activateWindow();
    if (m_channel)
        m_channel->NotifyWindowHidden(false);
    if (!m_closeToTray)
        RemoveTrayIcon();
}

void HostWindow::onTrayCommand(int id)
{
    const TrayCommandEffect effect = trayCommandFor(id);
    switch (effect.command) {
    case TrayCommand::Show: ShowFromTray(); break;
    case TrayCommand::Quit: quit(); break;
    case TrayCommand::Media: notifyMedia(effect.mediaAction); break;
    case TrayCommand::None: break;
    }
}

bool HostWindow::setCloseToTray(const CloseToTrayArgs& args)
{
    m_labels.apply(args);
    if (args.enabled)
        m_closeToTray = *args.enabled;
    refreshTray();
    if (m_closeToTray)
        AddTrayIcon();
    else if (isVisible())
        RemoveTrayIcon(); // a hidden window keeps its icon
    return true;
}

bool HostWindow::setPlayback(const PlaybackArgs& args)
{
    if (args.hasMap) {
        m_playing = args.playing;
        m_title = Utf8ToWide(args.title);
        m_hasTrack = !m_title.empty();
    }
    refreshTray();
    return true;
}

// --- keys and media controls

void HostWindow::onMediaKey(MediaKey key)
{
    m_gate.noteKey(steadyMs());
    if (m_mediaKeysEnabled && m_hasTrack)
        notifyMedia(mediaKeyAction(key));
}

// The media controls' buttons pass whatever the media-keys switch says; only a press that the
// key grab has just delivered is dropped.
void HostWindow::onMediaButton(const QString& action)
{
    if (m_gate.allowsButton(steadyMs()) && !action.isEmpty())
        notifyMedia(action.toLatin1().constData());
}

bool HostWindow::setMediaKeys(bool enabled)
{
    m_mediaKeysEnabled = enabled;
    // A grab takes the key from every other program, so media keys are grabbed only while on.
    if (m_keys && !m_tornDown)
        m_keys->setMediaKeysGrabbed(enabled);
    return true;
}

std::optional<int32_t> HostWindow::setGlobalHotkeys(bool enabled)
{
    if (!m_keys || m_tornDown)
        return 0;
    return m_keys->applyHotkeys(enabled);
}

bool HostWindow::mediaInfo(const MediaInfoArgs& args)
{
    if (m_tornDown)
        return true;
    if (!m_mpris) {
        auto mpris = std::make_unique<MprisService>();
        if (!mpris->init())
            return true; // tried again with the next call
        connect(mpris.get(), &MprisService::button, this, &HostWindow::onMediaButton);
        connect(mpris.get(), &MprisService::raiseRequested, this, &HostWindow::ShowFromTray);
        m_mpris = std::move(mpris);
    }
    if (args.clear)
        m_mpris->clear();
    else
        m_mpris->update(args);
    return true;
}

// --- Discord, visualizer, limits

bool HostWindow::discord(const DiscordArgs& args)
{
    if (!m_discord || m_tornDown)
        return true;
    if (!args.hasMap)
        m_discord->DiscordDisconnect();
    else
        m_discord->DiscordSetActivity(args.clientId, args.title, args.artist, args.startMs, args.endMs);
    return true;
}

bool HostWindow::visualizerStart()
{
    if (m_analyzer && !m_tornDown)
        m_analyzer->Start();
    return true;
}

bool HostWindow::visualizerStop()
{
    if (m_analyzer)
        m_analyzer->Stop();
    return true;
}

std::optional<std::vector<double>> HostWindow::visualizerBands()
{
    const BandLevels bands = m_analyzer ? m_analyzer->Bands() : BandLevels{};
    return std::vector<double>(bands.begin(), bands.end());
}

bool HostWindow::setPerformanceLimits(int32_t ramMb, int32_t cpuPercent)
{
    if (m_limits)
        m_limits->apply(ramMb, cpuPercent);
    return true;
}

bool HostWindow::trimMemory()
{
    CgroupLimits::trimMemory();
    return true;
}

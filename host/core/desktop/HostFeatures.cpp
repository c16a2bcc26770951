/*
 * Holds the feature state the hosts share: close to tray, playback, title, tray labels, the
 * media-key switch and gate, and the torn-down flag. It turns channel calls and system events into
 * calls on the host's virtual system part. `answerOn` enters lambdas that capture `this`, so the
 * object must outlive the table's use of them. After `teardown`, hotkeys answer 0 and visualizer
 * start, media info and Discord calls are ignored.
 */
#include "host/core/desktop/HostFeatures.h"

#include "host/core/HotkeyTable.h"
#include "host/core/TextConversion.h"

namespace tavix::host {

void HostFeatures::answerOn(MethodTable& table)
{
    using namespace window;
    table.on<SetCloseToTray>([this](const SetCloseToTray& call) { setCloseToTray(call); });
    table.on<SetPlayback>([this](const std::optional<SetPlayback>& call) { setPlayback(call); });
    table.on<SetMediaKeys>([this](const SetMediaKeys& call) { setMediaKeys(call.enabled); });
    table.on<SetGlobalHotkeys>(
        [this](const SetGlobalHotkeys& call) { return m_tornDown ? 0 : applyHotkeys(call.enabled); });
    table.on<SetPerformanceLimits>(
        [this](const SetPerformanceLimits& call) { applyLimits(call.ramMb, call.cpuPercent); });
    table.on<TrimMemory>([this](const TrimMemory&) { trimMemory(); });
    table.on<VisualizerStart>([this](const VisualizerStart&) {
        if (!m_tornDown)
            startVisualizer();
    });
    // Unlike start, stop is not gated on teardown.
    table.on<VisualizerStop>([this](const VisualizerStop&) { stopVisualizer(); });
    table.on<VisualizerBands>([this](const VisualizerBands&) {
        const BandLevels bands = visualizerBands();
        return std::vector<double>(bands.begin(), bands.end());
    });
    table.on<MediaInfo>([this](const MediaInfo& call) {
        if (!m_tornDown)
            showMediaInfo(call);
    });
    table.on<Discord>([this](const std::optional<Discord>& call) { discord(call); });
}

void HostFeatures::teardown()
{
    // Later calls return here, so `stopFeatures` runs at most once.
    if (m_tornDown)
        return;
    m_tornDown = true;
    stopFeatures();
}

void HostFeatures::notifyMedia(const char* action)
{
    // A null or empty action, such as an unmatched key or id, is dropped, so `sendMedia` only gets
    // a word.
    if (action && *action)
        sendMedia(action);
}

// --- tray and close to tray

void HostFeatures::hideToTray()
{
    addTrayIcon();
    hideWindow();
}

void HostFeatures::showFromTray()
{
    bringBack();
    // The icon stays while close to tray is on, ready for the next hide.
    if (!m_closeToTray)
        removeTrayIcon();
}

bool HostFeatures::runTrayCommand(int32_t id)
{
    const TrayCommandEffect effect = trayCommandFor(id);
    switch (effect.command) {
    case TrayCommand::Show: showFromTray(); return true;
    case TrayCommand::Quit: quitProgram(); return true;
    case TrayCommand::Media: notifyMedia(effect.mediaAction); return true;
    case TrayCommand::None: break;
    }
    return false;
}

void HostFeatures::setCloseToTray(const window::SetCloseToTray& call)
{
    // The labels are applied on every call, but a missing `enabled` leaves the close-to-tray
    // switch as it was.
    m_labels.apply(call);
    if (call.enabled)
        m_closeToTray = *call.enabled;
    // The tray is refreshed before the icon is added or removed.
    refreshTray();
    if (m_closeToTray)
        addTrayIcon();
    else if (windowVisible())
        removeTrayIcon(); // a window hidden in the tray keeps its icon
}

void HostFeatures::setPlayback(const std::optional<window::SetPlayback>& call)
{
    if (call) {
        m_playing = call->playing;
        // `m_hasTrack` follows the title: an empty title means no track. A call without a map
        // changes no state and only refreshes the tray.
        m_title = utf8ToWide(call->title);
        m_hasTrack = !m_title.empty();
    }
    refreshTray();
}

// --- keys

void HostFeatures::hotkeyPressed(int32_t id)
{
    notifyMedia(hotkeyAction(id));
}

void HostFeatures::mediaKeyPressed(MediaKey key, int64_t nowMs)
{
    // The key time is noted even while the switch is off or no track is loaded, so the gate still
    // drops the system's echo of that press.
    m_gate.noteKey(nowMs);
    if (m_mediaKeysEnabled && m_hasTrack)
        notifyMedia(mediaKeyAction(key));
}

void HostFeatures::mediaButtonPressed(const char* action, int64_t nowMs)
{
    if (m_gate.allowsButton(nowMs))
        notifyMedia(action);
}

void HostFeatures::setMediaKeys(bool enabled)
{
    // The choice is stored even after teardown, but the system is switched only before it.
    m_mediaKeysEnabled = enabled;
    if (!m_tornDown)
        switchMediaKeys(enabled);
}

// --- Discord

void HostFeatures::discord(const std::optional<window::Discord>& call)
{
    // After teardown, presence is neither set nor ended.
    if (m_tornDown)
        return;
    if (call)
        setPresence(*call);
    else
        endPresence();
}

} // namespace tavix::host

#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "channel/WindowContract.h"
#include "host/core/MethodTable.h"
#include "host/core/TrayLabels.h"
#include "host/core/desktop/MediaKeys.h"
#include "host/core/discord/DiscordPresence.h"
#include "host/core/visualizer/LoopbackAnalyzer.h"

class CgroupLimits;
class DiscordSocket;
class GlobalKeys;
class HostWindow;
class MprisService;
class TrayIcon;

// The host's desktop features on Linux: the tray and close to tray, global hotkeys and media
// keys, the media controls (MPRIS), the Discord presence, the visualizer's capture and the
// process limits. There are no taskbar thumbnail buttons on Linux: the media controls take their
// part. The window it serves outlives it.
class DesktopFeatures : public QObject {
    Q_OBJECT
public:
    explicit DesktopFeatures(HostWindow& owner);
    ~DesktopFeatures() override;

    // Enters the feature methods of the window channel into `table`.
    void answerOn(tavix::host::MethodTable& table);

    bool closesToTray() const { return m_closeToTray; }
    // Into the tray, or minimised when the desktop has no notification area.
    void hideToTray();
    // The window back from the tray, the taskbar or a second start.
    void showFromTray();
    // Stops every feature in order, descendants first; runs once, before the app finishes.
    void teardown();

private:
    void addTrayIcon();
    void removeTrayIcon();
    void refreshTray();
    void onTrayCommand(int id);
    void onMediaKey(tavix::host::MediaKey key);
    void onMediaButton(const QString& action);
    void notifyMedia(const char* action);

    void setCloseToTray(const tavix::window::SetCloseToTray& call);
    void setPlayback(const std::optional<tavix::window::SetPlayback>& call);
    void setMediaKeys(bool enabled);
    int32_t setGlobalHotkeys(bool enabled);
    void mediaInfo(const tavix::window::MediaInfo& call);
    void discord(const std::optional<tavix::window::Discord>& call);

    HostWindow& m_window;
    tavix::host::TrayLabels m_labels;
    bool m_closeToTray = false;
    bool m_playing = false;
    bool m_hasTrack = false;
    bool m_tornDown = false;
    std::u16string m_title;
    std::unique_ptr<TrayIcon> m_tray;
    bool m_mediaKeysEnabled = true;
    tavix::host::MediaKeyGate m_gate;
    std::unique_ptr<GlobalKeys> m_keys;
    std::unique_ptr<MprisService> m_mpris;
    std::unique_ptr<DiscordSocket> m_discordSocket;
    std::unique_ptr<tavix::host::DiscordPresence> m_discord;
    std::unique_ptr<tavix::host::LoopbackAnalyzer> m_analyzer;
    std::unique_ptr<CgroupLimits> m_limits;
};

#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "host/core/desktop/HostFeatures.h"

class CgroupLimits;
class DiscordSocket;
class GlobalKeys;
class HostWindow;
class MprisService;
class TrayIcon;

namespace tavix::host {
class DiscordPresence;
class LoopbackAnalyzer;
} // namespace tavix::host

// The host's desktop features on Linux: the tray and close to tray, global hotkeys and media
// keys, the media controls (MPRIS), the Discord presence, the visualizer's capture and the
// process limits. There are no taskbar thumbnail buttons on Linux: the media controls take their
// part. The window it serves outlives it.
class DesktopFeatures : public QObject, public tavix::host::HostFeatures {
    Q_OBJECT
public:
    explicit DesktopFeatures(HostWindow& owner);
    ~DesktopFeatures() override;

protected:
    bool windowVisible() const override;
    void hideWindow() override;
    void bringBack() override;
    void quitProgram() override;
    void sendMedia(const char* action) override;
    void addTrayIcon() override;
    void removeTrayIcon() override;
    void refreshTray() override;
    void switchMediaKeys(bool enabled) override;
    int32_t applyHotkeys(bool enabled) override;
    void applyLimits(int32_t ramMb, int32_t cpuPercent) override;
    void trimMemory() override;
    void startVisualizer() override;
    void stopVisualizer() override;
    tavix::host::BandLevels visualizerBands() const override;
    void showMediaInfo(const tavix::window::MediaInfo& call) override;
    void setPresence(const tavix::window::Discord& call) override;
    void endPresence() override;
    void stopFeatures() override;

private:
    void onMediaButton(const QString& action);

    HostWindow& m_window;
    std::unique_ptr<TrayIcon> m_tray;
    std::unique_ptr<GlobalKeys> m_keys;
    std::unique_ptr<MprisService> m_mpris;
    std::unique_ptr<DiscordSocket> m_discordSocket;
    std::unique_ptr<tavix::host::DiscordPresence> m_discord;
    std::unique_ptr<tavix::host::LoopbackAnalyzer> m_analyzer;
    std::unique_ptr<CgroupLimits> m_limits;
};

#pragma once

#include <QByteArray>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "host/core/HostActions.h"
#include "host/core/HostChannel.h"
#include "host/core/TrayLabels.h"
#include "host/core/WindowGeometry.h"
#include "host/core/desktop/MediaKeys.h"
#include "host/core/discord/DiscordPresence.h"
#include "host/core/visualizer/LoopbackAnalyzer.h"

class CgroupLimits;
class DiscordSocket;
class GlobalKeys;
class MprisService;
class TrayIcon;

// The host's one window: frameless, opened at the remembered size, its restored size saved
// 400 ms after the last change; it carries the app's root view, answers the channel's methods
// and owns every desktop feature (tray, hotkeys and media keys, media controls, Discord, the
// visualizer's capture, process limits). There are no taskbar thumbnail buttons on Linux: the
// media controls take their part.
class HostWindow : public QWidget, public tavix::host::HostActions {
    Q_OBJECT
public:
    HostWindow();
    ~HostWindow() override;

    // Joins the app: answers go out through `sendToApp`.
    void connectApp(std::function<void(const std::vector<uint8_t>&)> sendToApp);
    void receiveFromApp(const QByteArray& bytes);
    // Takes the app's root view (the top-level widget "tavixRootView") into the window.
    void adoptRootView();
    // A second start asked for the window.
    void showFromSecondStart();

    // HostActions
    void minimize() override;
    void toggleMaximize() override;
    void requestClose() override;
    void quit() override;
    bool isMaximized() override;
    bool inMiniMode() override { return m_miniMode; }
    void startDrag(Done done) override;
    void startResize(int32_t edge, Done done) override;
    void resizeBy(int32_t dx, int32_t dy) override;
    void setMiniMode(bool enabled) override;
    bool setCloseToTray(const tavix::host::CloseToTrayArgs& args) override;
    bool setPlayback(const tavix::host::PlaybackArgs& args) override;
    bool setMediaKeys(bool enabled) override;
    std::optional<int32_t> setGlobalHotkeys(bool enabled) override;
    bool setPerformanceLimits(int32_t ramMb, int32_t cpuPercent) override;
    bool trimMemory() override;
    bool visualizerStart() override;
    bool visualizerStop() override;
    std::optional<std::vector<double>> visualizerBands() override;
    bool mediaInfo(const tavix::host::MediaInfoArgs& args) override;
    bool discord(const tavix::host::DiscordArgs& args) override;

Q_SIGNALS:
    // The window is closing for good: the app should finish now, before the program ends.
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    double scale() const;
    int32_t dpi() const;
    tavix::host::Size physicalOuterSize() const;
    tavix::host::Rect physicalWorkArea() const;
    bool sizeMaySave() const;
    void saveSizeIfRestored();
    void applyMinimumSize();
    void reportHiddenLater();
    // Stops every feature in order, descendants first; runs once, before the app finishes.
    void teardown();
    void hideToTray();
    void ShowFromTray();
    void AddTrayIcon();
    void RemoveTrayIcon();
    void refreshTray();
    void onTrayCommand(int id);
    void onMediaKey(tavix::host::MediaKey key);
    void onMediaButton(const QString& action);
    void notifyMedia(const char* action);

    std::unique_ptr<tavix::host::HostChannel> m_channel;
    QTimer m_saveTimer;
    QTimer m_hiddenCheck;
    bool m_miniMode = false;
    bool m_maximizedBeforeMini = false;
    bool m_maximizedBeforeMinimize = false;
    bool m_closing = false;
    QRect m_rectBeforeMini;

    tavix::host::TrayLabels m_labels;
    bool m_closeToTray = false;
    bool m_quitting = false;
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

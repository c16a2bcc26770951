#pragma once

#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

#include "channel/Value.h"
#include "services/store/StoredSetting.h"

template <typename T>
struct SettingKey;
class CoverArt;
class PerformanceService;
class PlayerService;
class PreferencesStore;
class WindowChannel;
struct Song;

// The app's owner of the desktop settings (close to tray, media keys, Discord presence, global
// hotkeys), of mini mode and of the host's two events; it keeps what the host shows outside
// the window (tray tip, taskbar buttons, the system media overlay, the presence) in step with
// the player, sending only what changed. Every channel call ignores failures.
class DesktopIntegration : public QObject {
    Q_OBJECT
public:
    using Micros = std::chrono::microseconds;
    // The program's Discord application id.
    static inline const QString discordClientId = QStringLiteral("1318704265993521173");
    static inline const QString productName = QStringLiteral("Tavix Music");
    // A position that strays this far from the extrapolated one counts as a seek.
    static constexpr Micros driftLimit{3000000};
    static constexpr double volumeStep = 0.05;

    // Drift is measured on the steady clock; presence times come from the wall clock (epoch).
    struct Clocks {
        std::function<Micros()> steady;
        std::function<Micros()> wall;
    };

    // The media overlay's thumbnail comes from `covers`, which outlives this object.
    DesktopIntegration(WindowChannel& channel, PlayerService* player, PerformanceService& performance,
        PreferencesStore& store, CoverArt& covers, Clocks clocks = {}, QObject* parent = nullptr);
    ~DesktopIntegration() override;

    bool closeToTray() const { return m_closeToTray.value(); }
    bool mediaKeys() const { return m_mediaKeys.value(); }
    bool discordPresence() const { return m_discordPresence.value(); }
    bool discordSongOnly() const { return m_discordSongOnly.value(); }
    bool globalHotkeys() const { return m_globalHotkeys.value(); }
    // The switches as stored settings, for a control bound to one.
    const StoredSetting<bool>& closeToTraySetting() const { return m_closeToTray; }
    const StoredSetting<bool>& mediaKeysSetting() const { return m_mediaKeys; }
    const StoredSetting<bool>& discordPresenceSetting() const { return m_discordPresence; }
    const StoredSetting<bool>& discordSongOnlySetting() const { return m_discordSongOnly; }
    const StoredSetting<bool>& globalHotkeysSetting() const { return m_globalHotkeys; }
    int hotkeyFailures() const { return m_hotkeyFailures; }
    bool miniMode() const { return m_miniMode; }
    bool windowHidden() const { return m_windowHidden; }

    // Reads the switches, takes the host's calls, follows the player and pushes the start state.
    QCoro::Task<> init();

    // The switches of the settings screens; a switch the store refuses stays as it was and the
    // error reaches the caller.
    QCoro::Task<> setCloseToTray(bool on);
    QCoro::Task<> setMediaKeys(bool on);
    void setDiscord(bool on);
    void setDiscordSongOnly(bool on);
    QCoro::Task<> setGlobalHotkeys(bool on);

    // The tray and taskbar labels ("show", "prev", "play", "pause", "next", "quit"); sent only
    // when they differ from the last ones.
    void setLabels(const QMap<QString, QString>& labels);
    QCoro::Task<> setMiniMode(bool on);

    // The channel this integration speaks over; it outlives the integration.
    WindowChannel& channel() const { return m_channel; }
    // Window calls that need no integration (the mini view's close outlives it).
    static QCoro::Task<> closeWindow(WindowChannel& channel);
    static QCoro::Task<> startDrag(WindowChannel& channel);

    // Stops taking the host's calls and following the player; later events and thumbnail
    // reads do nothing.
    void dispose();

Q_SIGNALS:
    void changed();
    // Each just before the changed() that follows a change of its value.
    void closeToTrayChanged(bool on);
    void mediaKeysChanged(bool on);
    void discordPresenceChanged(bool on);
    void discordSongOnlyChanged(bool on);
    void globalHotkeysChanged(bool on);
    void hotkeyFailuresChanged(int failures);
    void miniModeChanged(bool on);
    void windowHiddenChanged(bool hidden);

private:
    QCoro::Task<> onCall(QString method, tavix::channel::Value argument);
    QCoro::Task<> onMedia(QString action);
    void sync();
    void syncMedia();
    void sendMedia(const Song& song, bool playing, Micros position);
    QCoro::Task<> loadMediaThumbnail(Song song);
    void syncDiscord();
    QCoro::Task<> sendCloseToTray();
    QCoro::Task<> sendHotkeys();
    bool isCurrent(const QString& songId) const;
    // Emits the signals of the values that changed since the last time, then changed().
    void announce();

    WindowChannel& m_channel;
    QPointer<PlayerService> m_player;
    PerformanceService& m_performance;
    CoverArt& m_covers;
    Clocks m_clocks;
    StoredSetting<bool> m_closeToTray;
    StoredSetting<bool> m_mediaKeys;
    StoredSetting<bool> m_discordPresence;
    StoredSetting<bool> m_discordSongOnly;
    StoredSetting<bool> m_globalHotkeys;
    int m_hotkeyFailures = 0;
    // The values as their signals last told them.
    struct Announced {
        bool closeToTray = true;
        bool mediaKeys = true;
        bool discordPresence = true;
        bool discordSongOnly = false;
        bool globalHotkeys = true;
        int hotkeyFailures = 0;
    } m_announced;
    bool m_miniMode = false;
    bool m_windowHidden = false;
    std::optional<QString> m_presenceKey;
    std::optional<Micros> m_presenceStart;
    Micros m_createdAt{0};
    QMap<QString, QString> m_labels;
    std::optional<bool> m_sentPlaying;
    std::optional<QString> m_sentTitle;
    std::optional<QString> m_mediaKey;
    std::optional<Micros> m_mediaSentAt;
    Micros m_mediaPosition{0};
    QString m_thumbnailPath;
    std::optional<QString> m_thumbnailFile;
    bool m_disposed = false;
    QMetaObject::Connection m_progress;
};

#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "models/library/LocalSong.h"
#include "models/settings/PerfQuality.h"
#include "models/settings/PlayRepeat.h"
#include "models/library/Song.h"
#include "services/engine/MediaItem.h"
#include "services/playback/PlayerError.h"
#include "services/store/SettingsService.h"
#include "services/store/StoredSetting.h"

class LoudnessService;
class SongAudioHandler;

// The application-wide playback facade around the one SongAudioHandler: plays lists of songs,
// mirrors the player's state, publishes a throttled position, counts plays and listening time,
// applies loudness normalisation, extends the queue with the smart queue and runs the sleep
// timer. Listeners re-read on changed(); views that show time listen to progress(); a view of one
// setting listens to that setting's own signal.
class PlayerService : public QObject {
    Q_OBJECT
public:
    using Micros = std::chrono::microseconds;
    static constexpr Micros recountBelow{2000000};
    static constexpr Micros countCap{30000000};
    static constexpr Micros listenStepLimit{3000000};
    static constexpr Micros publishJump{2000000};
    static constexpr int flushIntervalMs = 20000;
    static constexpr int sleepTickMs = 1000;
    static constexpr qint64 sleepFadeMs = 10000;
    static constexpr int radioCount = 30;

    // Takes ownership of neither: the handler's owner disposes it after this service. The
    // loudness service measures the songs for normalisation.
    PlayerService(
        SettingsService settings, SongAudioHandler* handler, LoudnessService& loudness, QObject* parent = nullptr);
    ~PlayerService() override;

    SongAudioHandler* handler() const { return m_handler; }
    const std::optional<Song>& currentSong() const { return m_currentSong; }
    bool playing() const { return m_playing; }
    Micros position() const { return m_position; }
    Micros duration() const { return m_duration; }
    double volume() const { return m_volume.value(); }
    double speed() const { return m_speed.value(); }
    bool normalize() const { return m_normalize.value(); }
    bool smartQueue() const { return m_smartQueue.value(); }
    int fadeSeconds() const { return int(m_fadeSeconds.value()); }
    // The switches as stored settings, for a control bound to one. A switch the service only
    // reads needs no setter of its own: its control writes the setting (SettingsParts::switchCard).
    const StoredSetting<bool>& normalizeSetting() const { return m_normalize; }
    const StoredSetting<bool>& smartQueueSetting() const { return m_smartQueue; }
    bool windowVisible() const { return m_windowVisible; }
    std::optional<QDateTime> sleepEndsAt() const { return m_sleepEndsAt; }
    // The throttled position that progress() announces.
    Micros publishedPosition() const { return m_published; }

    QList<Song> queue() const;
    int queueIndex() const;
    bool shuffle() const;
    PlayRepeat repeat() const;
    std::optional<PlayerError> playerError() const;
    bool normalizeSupported() const;
    bool sleepAtEndOfSong() const;
    // Listening milliseconds not yet handed to the statistics.
    qint64 pendingListeningMs() const { return m_listenMs; }

    // Playing.
    QCoro::Task<> playLocalSongs(QList<LocalSong> list, int index);
    QCoro::Task<> playSong(Song song, QList<Song> songs);
    // From this many songs, playSong leaves the file checks to the handler's load, on a worker.
    static constexpr qsizetype checkOnLoadFrom = 1000;
    QCoro::Task<> startRadio(Song seed);
    QCoro::Task<> togglePlay();
    QCoro::Task<> next();
    QCoro::Task<> previous();
    QCoro::Task<> seek(Micros position);
    QCoro::Task<> addToQueue(QList<Song> songs);
    QCoro::Task<> playNext(QList<Song> songs);
    QCoro::Task<> moveInQueue(int from, int to);
    QCoro::Task<> removeFromQueue(int index);
    QCoro::Task<> clearQueue();
    static QList<Song> localSongs(const QList<LocalSong>& list);

    // Settings and modes.
    QCoro::Task<> setVolume(double volume);
    QCoro::Task<> setSpeed(double speed);
    QCoro::Task<> setFadeSeconds(int seconds);
    QCoro::Task<> setShuffle(bool on);
    QCoro::Task<> cycleRepeat();
    QCoro::Task<> setNormalize(bool on);
    QCoro::Task<> setSmartQueue(bool on);
    static double steppedSpeed(double speed);

    // Sleep timer.
    void setSleepTimer(std::chrono::milliseconds span);
    void setSleepAtEndOfSong();
    void cancelSleepTimer(bool notify = true);
    // One tick of the sleep timer (the 1 s timer runs it).
    QCoro::Task<> sleepTick();

    void consumePlayerError();
    // The host reports the window hidden or shown again.
    void setWindowVisible(bool visible);

    // The performance tier that paces the position (the performance service's unless set) and the
    // clock (tests).
    void setQualitySource(std::function<PerfQuality()> source) { m_quality = std::move(source); }
    void setClock(std::function<qint64()> nowMs) { m_now = std::move(nowMs); }
    // The publishing interval for the tier and the window's visibility.
    static std::chrono::milliseconds publishInterval(PerfQuality quality, bool windowVisible);

    // Stops the timers, writes the listening time and lets go of the handler's signals.
    void dispose();

Q_SIGNALS:
    void changed();
    // After every changed() and every published position.
    void progress();
    // Each just before the changed() that follows a change of its value.
    void volumeChanged(double volume);
    void speedChanged(double speed);
    void fadeSecondsChanged(int seconds);
    void normalizeChanged(bool on);
    void smartQueueChanged(bool on);

private:
    void notify();
    // Tells the setting's own signal, then the change of the service, after each change of it.
    template <typename T, typename Value>
    void announceOn(const StoredSetting<T>& setting, void (PlayerService::*signal)(Value));
    void onPosition(Micros p);
    void trackListening(Micros p);
    void flushListening();
    void maybeCount(Micros p);
    void publishPosition(Micros p);
    void onMediaItem(const std::optional<MediaItem>& item);
    QCoro::Task<> start(Song song, QList<Song> songs);
    QCoro::Task<> startLarge(Song song, QList<Song> songs);
    QCoro::Task<> applyNormalize();
    QCoro::Task<> extendSmartQueue();
    void restoreVolume();
    QCoro::Task<> restoreModes();
    void saveModes();
    // Sets a mode in the player (shuffle, repeat), then stores both modes; when the store refuses,
    // `undo` puts the mode back and the error goes on.
    QCoro::Task<> storeMode(std::function<QCoro::Task<>()> set, std::function<QCoro::Task<>()> undo);
    QDateTime now() const;

    SongAudioHandler* m_handler;
    LoudnessService& m_loudness;
    std::optional<Song> m_currentSong;
    bool m_playing = false;
    Micros m_position{0};
    Micros m_duration{0};
    StoredSetting<double> m_volume;
    std::optional<QString> m_countedId;
    qint64 m_listenMs = 0;
    std::optional<Song> m_listenSong;
    Micros m_lastListenPos{0};
    QTimer m_flushTimer;
    std::unique_ptr<QTimer> m_sleepTimer;
    std::optional<QDateTime> m_sleepEndsAt;
    StoredSetting<qint64> m_fadeSeconds;
    Micros m_published{0};
    qint64 m_lastPublishAt = 0;
    bool m_windowVisible = true;
    StoredSetting<double> m_speed;
    StoredSetting<bool> m_normalize;
    StoredSetting<bool> m_smartQueue;
    bool m_extending = false;
    bool m_disposed = false;
    SettingsService m_settings;
    std::function<PerfQuality()> m_quality;
    std::function<qint64()> m_now;
};

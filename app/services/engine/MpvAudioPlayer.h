#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <memory>

#include "services/engine/AudioPlayer.h"
#include "services/common/Completion.h"
#include "services/common/SerialChain.h"
#include "services/engine/MpvFilterChain.h"
#include "services/engine/MpvPhase.h"
#include "services/engine/MpvPlaylistWindow.h"

class MpvEngine;

// The audio player over libmpv (client API 2.x). One engine player per instance, with a demuxer
// buffer of `bufferBytes`. Events reach the UI thread through the engine's wakeup callback; every
// engine call is asynchronous and answered in order. The playlist lives here: the engine holds
// only the entry that plays and the one after it (for a gapless change), so a playlist of any
// length costs the engine two entries and a load two commands. Its parts: the seam
// (MpvAudioPlayer.cpp), the playlist window (MpvPlaylistWindow keeps its books, the calls are in
// MpvAudioPlayerPlaylist.cpp), mpv's events as the player's phase (MpvAudioPlayerEvents.cpp) and
// the filter chain (MpvFilterChain keeps its books, MpvAudioPlayerFilter.cpp acts on them).
class MpvAudioPlayer final : public AudioPlayer {
    Q_OBJECT
public:
    // How long an entry may take to open, or stand still while it plays (its data not coming),
    // before it counts as failed.
    static constexpr std::chrono::milliseconds defaultStallLimit{15000};

    // libmpv is loaded when the first player starts; a library that cannot serve (missing, not of
    // client API 2) fails that player's requests.
    explicit MpvAudioPlayer(
        qint64 bufferBytes, std::chrono::milliseconds stallLimit = defaultStallLimit, QObject* parent = nullptr);
    ~MpvAudioPlayer() override;

    QCoro::Task<> setAudioSources(
        QList<AudioSource> sources, int initialIndex, std::chrono::microseconds initialPosition) override;
    QCoro::Task<> play() override;
    QCoro::Task<> pause() override;
    QCoro::Task<> stop() override;
    QCoro::Task<> seek(std::chrono::microseconds position, std::optional<int> index = std::nullopt) override;
    QCoro::Task<> setVolume(double volume) override;
    QCoro::Task<> setSpeed(double speed) override;
    QCoro::Task<> setLoopMode(LoopMode mode) override;
    QCoro::Task<> setHoldAtEnd(bool on) override;
    QCoro::Task<> setEqualizer(bool enabled, QList<double> gains) override;
    QCoro::Task<> setGapless(bool on) override;
    QCoro::Task<> insertSources(int index, QList<AudioSource> sources) override;
    QCoro::Task<> moveSource(int from, int to) override;
    QCoro::Task<> removeSource(int index) override;
    QCoro::Task<> removeAllBut(int index) override;
    QCoro::Task<> clearSources() override;
    QCoro::Task<> dispose() override;

    bool playing() const override { return !m_paused; }
    std::chrono::microseconds position() const override;
    std::chrono::microseconds bufferedPosition() const override;
    std::optional<std::chrono::microseconds> duration() const override;
    double speed() const override { return m_speed; }
    double volume() const override { return m_volume; }
    ProcessingState processingState() const override;
    std::optional<int> currentIndex() const override;
    int sourceCount() const override { return m_playlist.size(); }
    std::chrono::microseconds previousStillSounding() const override;

    std::optional<AudioDevice> audioDevice() const override;
    QList<AudioDevice> audioDevices() const override;
    QCoro::Task<> setAudioDevice(const AudioDevice& device) override;

    // How many entries mpv's own playlist holds: the current one and the next, whatever the length.
    int engineEntryCount() const { return int(m_playlist.engineIds().size()); }

    // Sets mpv's audio-filter chain ("af") as it is written, in the order of the other settings;
    // a chain mpv cannot build is reported through engineError and filterRefused, and dropped.
    QCoro::Task<> setAudioFilter(QString filter);

private:
    struct LoadWait {
        qint64 entryId = 0;
        bool started = false;
        Completion done;
    };

    static QString secondsText(std::chrono::microseconds t);
    void ensureOpen() const;
    QCoro::Task<QVariant> call(QStringList args);
    // Builds the argument list outside the coroutine (see Guard.h).
    template <typename... Words>
    QCoro::Task<QVariant> callv(const Words&... words)
    {
        return call(QStringList{QString(words)...});
    }
    QCoro::Task<> setProperty(QByteArray name, QVariant value);
    // An option of the engine rather than of what plays: it needs only an engine not yet closed.
    QCoro::Task<> setEngineOption(QByteArray name, QString value);
    QCoro::Task<> replaceSources(QList<AudioSource> sources, int initialIndex, std::chrono::microseconds position);
    QCoro::Task<> playEntry(int index, std::chrono::microseconds position);
    // Puts the entry into the engine's playlist when it is not there; its engine id.
    QCoro::Task<qint64> loadIntoEngine(int index);
    // Runs an edit of the playlist in turn with the others; the player's event follows once the
    // caller has taken the edit in.
    QCoro::Task<> editPlaylist(SerialChain::Step edit);
    // Leaves the engine the current entry and, right after it, the next one.
    QCoro::Task<> fitWindow();
    void scheduleFitWindow();
    // Takes the entry out of mpv's playlist.
    QCoro::Task<> dropFromEngine(qint64 id);
    Completion armLoadWait(qint64 entryId);
    // `sourceFailed`: the entry itself failed, rather than a newer request taking its place.
    void failLoadWait(const QString& text, bool sourceFailed = false);
    void haltAfterOutputFailure(qint64 entryId);
    // The entry failed: mpv would go on to the next one by itself; the player stops there instead.
    void haltAfterSourceFailure(qint64 entryId);
    // The entry opens, or it plays and its time should move: a stream whose data stops coming
    // (the server gone, the network silent) stands still here however mpv waits for it.
    bool expectsProgress() const;
    void watchStall();
    void onStalled();
    // What an ended entry means for the load waiting for it, or the failure to report.
    std::optional<std::pair<PlaybackFailure, QString>> endEntry(qint64 entryId, bool failed, int error);
    void finishEndAfterLog();
    void refuseFilter(const QString& text);
    QCoro::Task<> dropRefusedFilter(std::optional<double> resumeAt);
    QCoro::Task<> restartEntry(qint64 entryId);
    QCoro::Task<> halt();
    // The one way the phase changes.
    void step(MpvStep step);
    void onEngineEvent(const void* event);
    void onPropertyChange(uint64_t observed, const void* property);
    void publishChanges(bool playerEvent);
    // A time report of mpv's (`throttled`) goes out at most every duration/800 (16 to 200 ms).
    void emitPositionIfChanged(bool throttled = false);
    void shutdown();

    std::unique_ptr<MpvEngine> m_engine;
    bool m_disposed = false;

    MpvPlaylistWindow m_playlist;
    SerialChain m_edits; // every change of mpv's playlist, one at a time
    bool m_fitPending = false;
    std::optional<qint64> m_currentId;
    MpvPhase m_phase = MpvPhase::idle;
    bool m_pausedForCache = false;
    bool m_paused = true;
    bool m_resetStart = false;
    double m_timePos = 0;
    double m_reportedTimePos = 0; // mpv's own, below zero while the entry before still sounds
    std::optional<double> m_duration;
    std::optional<double> m_engineDuration; // the last value mpv reported, which it does not repeat
    // The entry last loaded at a place and that place (s), until mpv reports a time of it: an
    // output that fails before then keeps that place.
    std::optional<std::pair<qint64, double>> m_startedAt;
    bool m_holdAtEnd = false;
    MpvFilterChain m_filterChain;
    struct EndedEntry {
        qint64 entryId;
        int error;
    };
    std::optional<EndedEntry> m_endAfterLog; // an entry that ended unloaded while a chain was set
    std::optional<qint64> m_restarting; // the entry that could not start for a refused chain, until it starts again
    LoopMode m_loopMode = LoopMode::off;
    double m_cacheTime = 0;
    double m_speed = 1.0;
    double m_volume = 1.0;
    std::optional<LoadWait> m_loadWait;
    std::chrono::milliseconds m_stallLimit;
    QTimer m_stallTimer; // runs while the time should move and does not
    double m_stallTimePos = -1;

    QElapsedTimer m_positionClock;
    qint64 m_lastPositionAt = -1; // ms on m_positionClock
    std::chrono::microseconds m_lastPosition{-1};
    std::chrono::microseconds m_lastStillSounding{0};
    std::chrono::microseconds m_lastBuffered{-1};
    std::optional<std::chrono::microseconds> m_lastDuration;
    bool m_lastPlaying = false;
    ProcessingState m_lastState = ProcessingState::idle;
    std::optional<int> m_lastIndex;
};

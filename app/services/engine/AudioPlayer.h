#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <array>
#include <chrono>
#include <optional>
#include <stdexcept>

#include "services/engine/AudioDevice.h"
#include "services/engine/AudioSource.h"

// A failure of the audio player or its engine; the text is the engine's own.
class AudioPlayerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The source itself could not be played: it could not be opened or read, or its data stopped
// coming. Other failures are of the player or its engine.
class AudioSourceError : public AudioPlayerError {
public:
    using AudioPlayerError::AudioPlayerError;
};

enum class ProcessingState { idle, loading, buffering, ready, completed };
enum class LoopMode { off, one };
// What failed while playing, outside any operation.
enum class PlaybackFailure { output, source };

// An audio player with a playlist of sources. Every operation completes when the player has done
// it, or fails with AudioPlayerError. The feeds are signals; the getters read the state at the
// moment.
class AudioPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The bands of the equalizer, in Hz.
    static constexpr std::array<int, 10> equalizerFrequencies{31, 62, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};

    // Replaces the playlist; completes when the entry at `initialIndex` is loaded.
    virtual QCoro::Task<> setAudioSources(
        QList<AudioSource> sources, int initialIndex, std::chrono::microseconds initialPosition) = 0;
    // Starts playback; completes when the player has taken the request.
    virtual QCoro::Task<> play() = 0;
    virtual QCoro::Task<> pause() = 0;
    // Stops playback and leaves the player paused; the playlist stays.
    virtual QCoro::Task<> stop() = 0;
    // Seeks within the current entry, or, with an index, in that entry (loading it when it is
    // not the current one; completes when it is loaded).
    virtual QCoro::Task<> seek(std::chrono::microseconds position, std::optional<int> index = std::nullopt) = 0;
    // A linear loudness factor 0..1.3.
    virtual QCoro::Task<> setVolume(double volume) = 0;
    virtual QCoro::Task<> setSpeed(double speed) = 0;
    virtual QCoro::Task<> setLoopMode(LoopMode mode) = 0;
    // While on, the current entry plays to its end and stays there (completed): the player
    // neither moves on to the next entry nor loops. Off, it goes on as usual from where it is.
    virtual QCoro::Task<> setHoldAtEnd(bool on) = 0;
    // The equalizer's switch and its gains in dB, one per band of equalizerFrequencies; off, or
    // with every band within 0.05 dB of zero, the sound passes unchanged.
    virtual QCoro::Task<> setEqualizer(bool enabled, QList<double> gains) = 0;
    // On, one entry follows the last without a gap where their formats allow it.
    virtual QCoro::Task<> setGapless(bool on) = 0;
    // Playlist edits never restart what plays.
    virtual QCoro::Task<> insertSources(int index, QList<AudioSource> sources) = 0;
    virtual QCoro::Task<> moveSource(int from, int to) = 0;
    virtual QCoro::Task<> removeSource(int index) = 0;
    // Removes every source but the one at `index`, in one edit; what plays goes on.
    virtual QCoro::Task<> removeAllBut(int index) = 0;
    // Stops, leaves the player paused and the playlist empty.
    virtual QCoro::Task<> clearSources() = 0;
    // Ends the player; pending operations fail.
    virtual QCoro::Task<> dispose() = 0;

    virtual bool playing() const = 0;
    virtual std::chrono::microseconds position() const = 0;
    virtual std::chrono::microseconds bufferedPosition() const = 0;
    virtual std::optional<std::chrono::microseconds> duration() const = 0;
    virtual double speed() const = 0;
    virtual double volume() const = 0;
    virtual ProcessingState processingState() const = 0;
    virtual std::optional<int> currentIndex() const = 0;
    virtual int sourceCount() const = 0;
    // Right after a gapless change to the current entry, how much of the entry before it the
    // output still has to sound (the position stays at zero meanwhile); zero at any other time.
    virtual std::chrono::microseconds previousStillSounding() const { return {}; }

    // The output device in use and the ones there are; none while the engine has not said.
    virtual std::optional<AudioDevice> audioDevice() const = 0;
    virtual QList<AudioDevice> audioDevices() const = 0;
    virtual QCoro::Task<> setAudioDevice(const AudioDevice& device) = 0;

Q_SIGNALS:
    // On every player event and, while playing, every duration/800 (16..200 ms); changed values only.
    void positionChanged(std::chrono::microseconds position);
    void bufferedPositionChanged(std::chrono::microseconds position);
    void playingChanged(bool playing);
    // On every change of the processing state or the current index.
    void playbackEventChanged(ProcessingState state, std::optional<int> currentIndex);
    void durationChanged(std::optional<std::chrono::microseconds> duration);
    // A failure while playing that no operation reports: the output, or the entry that plays (it
    // could not be opened or read, or it waited for the network too long). Either way the player
    // has stopped at that entry, paused, and plays nothing until an entry is loaded again; it
    // does not go on to the next entry by itself. A failed load (setAudioSources, seek with an
    // index) stops the same way and fails the operation instead.
    void playbackFailed(PlaybackFailure failure, const QString& text, std::optional<int> index);
    void audioDevicesChanged();
    // An error the engine wrote to its log (a filter that failed to build, for example).
    void engineError(const QString& text);
    // The equalizer's filter chain could not be built: the player has dropped it and plays on
    // without it (an entry that could not start for it starts again). The same chain is not
    // tried again; another one is.
    void filterRefused(const QString& text);
};

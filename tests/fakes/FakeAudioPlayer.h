#pragma once

#include <QHash>
#include <QStringList>

#include "services/engine/AudioPlayer.h"

namespace tavix::test {

// An audio player that does everything at once and logs each call ("play", "seek 0 @2",
// "sources 3 @1 +0", "insert 2 x1", "move 0>2", "remove 1", "keep 2", "clear", "pause", "stop",
// "loop one", "hold on", "speed 1.5", "gapless on", "equalizer off", "equalizer -9 0 0 0 0 0 0 0 0 0",
// "device pulse/sink1"). A failure scripted with failNext() makes the next call of that
// operation throw. Tests drive the feeds with the emit*/set* helpers.
class FakeAudioPlayer : public AudioPlayer {
    Q_OBJECT
public:
    using AudioPlayer::AudioPlayer;

    QStringList log;
    QList<AudioSource> sources;
    QList<double> volumes;
    // The output devices it offers and the one in use.
    QList<AudioDevice> devices;
    std::optional<AudioDevice> device;

    void failNext(const QString& operation, const QString& message) { m_failures.insert(operation, message); }

    void setPosition(std::chrono::microseconds p);
    void setDuration(std::optional<std::chrono::microseconds> d);
    void setPlaying(bool playing);
    void setCurrent(ProcessingState state, std::optional<int> index);

    QCoro::Task<> setAudioSources(
        QList<AudioSource> list, int initialIndex, std::chrono::microseconds initialPosition) override;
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
    QCoro::Task<> insertSources(int index, QList<AudioSource> list) override;
    QCoro::Task<> moveSource(int from, int to) override;
    QCoro::Task<> removeSource(int index) override;
    QCoro::Task<> removeAllBut(int index) override;
    QCoro::Task<> clearSources() override;
    QCoro::Task<> dispose() override;

    bool playing() const override { return m_playing; }
    std::chrono::microseconds position() const override { return m_position; }
    std::chrono::microseconds bufferedPosition() const override { return m_position; }
    std::optional<std::chrono::microseconds> duration() const override { return m_duration; }
    double speed() const override { return m_speed; }
    double volume() const override { return volumes.isEmpty() ? 1.0 : volumes.last(); }
    ProcessingState processingState() const override { return m_state; }
    std::optional<int> currentIndex() const override { return m_index; }
    int sourceCount() const override { return int(sources.size()); }
    std::optional<AudioDevice> audioDevice() const override { return device; }
    QList<AudioDevice> audioDevices() const override { return devices; }
    QCoro::Task<> setAudioDevice(const AudioDevice& chosen) override;

    // Source ids (media item ids) in playlist order.
    QStringList sourceIds() const;

private:
    void record(const QString& operation, const QString& entry);

    QHash<QString, QString> m_failures;
    bool m_playing = false;
    std::chrono::microseconds m_position{0};
    std::optional<std::chrono::microseconds> m_duration;
    double m_speed = 1.0;
    ProcessingState m_state = ProcessingState::idle;
    std::optional<int> m_index;
};

} // namespace tavix::test

#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <array>
#include <optional>

// An audio output device as the engine names it ("auto" is the engine's own choice).
struct AudioDevice {
    QString name;
    QString description;

    bool operator==(const AudioDevice&) const = default;
};

// One player instance of the audio engine, as the equalizer sees it.
class EnginePlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The bands of the equalizer, in Hz.
    static constexpr std::array<int, 10> equalizerFrequencies{31, 62, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};

    // Sets a string property once the engine player has finished initialising; fails with the
    // engine's error.
    virtual QCoro::Task<> setStringProperty(const QString& name, const QString& value) = 0;

    // The equalizer's switch and gains in dB, one per band, become the audio-filter chain.
    QCoro::Task<> setEqualizer(bool enabled, QList<double> gains);
    QCoro::Task<> setGapless(bool on);
    // The audio-filter text for a switch and ten gains; empty means no filter.
    static QString equalizerFilter(bool enabled, const QList<double>& gains);
    virtual std::optional<AudioDevice> audioDevice() const = 0;
    virtual QList<AudioDevice> audioDevices() const = 0;
    virtual QCoro::Task<> setAudioDevice(const AudioDevice& device) = 0;

Q_SIGNALS:
    void audioDevicesChanged();
    // An error the engine wrote to its log (a filter that failed to build, for example).
    void engineError(const QString& text);
};

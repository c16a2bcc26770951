#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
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

    // Sets a string property once the engine player has finished initialising; fails with the
    // engine's error.
    virtual QCoro::Task<> setStringProperty(const QString& name, const QString& value) = 0;
    virtual std::optional<AudioDevice> audioDevice() const = 0;
    virtual QList<AudioDevice> audioDevices() const = 0;
    virtual QCoro::Task<> setAudioDevice(const AudioDevice& device) = 0;

Q_SIGNALS:
    void audioDevicesChanged();
    // An error the engine wrote to its log (a filter that failed to build, for example).
    void engineError(const QString& text);
};

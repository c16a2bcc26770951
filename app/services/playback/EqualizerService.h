#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <array>
#include <optional>
#include <utility>

#include "services/engine/AudioPlayer.h"
#include "services/store/StoredSetting.h"

class PreferencesStore;
class SongAudioHandler;

// The ten-band equalizer: hands its switch and gains to the player that plays, through its
// handler. Its settings are read when it is made and stored 600 ms after the last change. It also
// lists and switches the audio output devices.
class EqualizerService : public QObject {
    Q_OBJECT
public:
    using Gains = std::array<double, 10>;
    static constexpr std::array<int, 10> frequencies = AudioPlayer::equalizerFrequencies;
    // In the order the equalizer panel lists them.
    static const QList<std::pair<QString, Gains>>& presets();

    explicit EqualizerService(PreferencesStore& store, QObject* parent = nullptr);
    ~EqualizerService() override;

    bool enabled() const { return m_enabled.value(); }
    QString preset() const { return m_preset.value(); }
    QList<double> gains() const;
    SongAudioHandler* handler() const;

    // Applies the filter; never fails.
    QCoro::Task<> init();

    void setEnabled(bool on);
    void setPreset(const QString& name);
    void setGain(int index, double dB);

    // A gain as the settings store it: the shortest text that reads back the same, "3.0" for 3.
    static QString gainText(double dB);

    std::optional<AudioDevice> audioDevice() const;
    QList<AudioDevice> audioDevices() const;
    QCoro::Task<> setAudioDevice(AudioDevice device);

    void dispose();

    // Takes over the handler of a new player before anything is loaded into it: gapless at once,
    // the filter a little later. None is ignored.
    void attachPlayer(SongAudioHandler* handler);

Q_SIGNALS:
    void changed();

private:
    void scheduleApply();
    void scheduleSave();
    QCoro::Task<> apply();
    void save();
    // Shows what an older build would have read of the stored settings.
    void showAsReadBefore();
    static Gains gainsOf(const QStringList& texts);
    void showGains(const Gains& gains);

    PreferencesStore& m_store;
    StoredSetting<bool> m_enabled;
    StoredSetting<QString> m_preset;
    // Always ten, as gainText writes them.
    StoredSetting<QStringList> m_gains;
    QPointer<SongAudioHandler> m_handler;
    QTimer m_applyTimer;
    QTimer m_saveTimer;
    bool m_disposed = false;
};

#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

#include "services/store/SettingsService.h"

class PlayerService;

// Starts music at the alarm's time of day on its weekdays, while the program runs. It reads the
// profile's alarm record afresh at every 15 s check; only the alarm card writes it.
class AlarmService : public QObject {
    Q_OBJECT
public:
    static constexpr int checkIntervalMs = 15000;
    static constexpr double quietBelow = 0.4;
    static constexpr double ringVolume = 0.6;

    AlarmService(PlayerService* player, SettingsService settings, QObject* parent = nullptr);

    // Restarts the check timer; the first check comes one interval later.
    void start();
    void dispose();
    bool running() const { return m_timer.isActive(); }

    // One check; every failure inside ends it silently.
    QCoro::Task<> tick();
    // Plays the alarm's music: the playlist's local songs in order, or every local song shuffled.
    QCoro::Task<> ring(QString playlistId);

    std::optional<QString> lastRungKey() const { return m_lastRungKey; }
    // "2027-3-3-9:5" for 9:05 on 3 March 2027.
    static QString minuteKey(const QDateTime& at);
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

private:
    QPointer<PlayerService> m_player;
    SettingsService m_settings;
    QTimer m_timer;
    std::optional<QString> m_lastRungKey;
    std::function<QDateTime()> m_now;
};

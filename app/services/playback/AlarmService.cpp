/*
 * Rings the alarm set in the settings by playing local songs. A repeating timer starts tick every
 * checkIntervalMs, and tick rings only when the current day of the week, hour and minute match the
 * alarm. minuteKey stops a second ring within the same minute. ring plays the chosen playlist in
 * its own order, or else every unique local song shuffled, and raises a quiet volume first.
 */
#include "services/playback/AlarmService.h"

#include <QHash>
#include <algorithm>
#include <random>

#include "services/common/IgnoredError.h"
#include "services/common/Guard.h"
#include "services/playback/PlayerService.h"

AlarmService::AlarmService(PlayerService* player, SettingsService settings, QObject* parent)
    : QObject(parent), m_player(player), m_settings(settings), m_now([] { return QDateTime::currentDateTime(); })
{
    m_timer.setInterval(checkIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { Guard::start(tick()); });
}

void AlarmService::start()
{
    m_timer.stop();
    m_timer.start();
}

void AlarmService::dispose()
{
    m_timer.stop();
}

QString AlarmService::minuteKey(const QDateTime& at)
{
    const QDate d = at.date();
    const QTime t = at.time();
    // Fields are not zero-padded; the key only needs to differ between minutes.
    return QStringLiteral("%1-%2-%3-%4:%5").arg(d.year()).arg(d.month()).arg(d.day()).arg(t.hour()).arg(t.minute());
}

QCoro::Task<> AlarmService::tick()
{
    QString playlistId;
    try {
        const AlarmSettings alarm = m_settings.statistics().getAlarm();
        if (!alarm.enabled())
            co_return;
        const QDateTime now = m_now();
        if (!alarm.days().contains(now.date().dayOfWeek()))
            co_return;
        if (now.time().hour() != alarm.hour() || now.time().minute() != alarm.minute())
            co_return;
        const QString key = minuteKey(now);
        // Several checks can fall in one minute, and only the first of them rings.
        if (m_lastRungKey == key)
            co_return;
        // Set before ringing, so a check overlapping this one finds it.
        m_lastRungKey = key;
        playlistId = alarm.playlistId();
    } catch (...) {
        IgnoredError::note(
            std::current_exception(), "an unreadable alarm does not ring; the next check reads it again");
        co_return;
    }
    auto ringing = IgnoredError::await(ring(playlistId), "an alarm that cannot ring waits for its next minute");
    co_await std::move(ringing);
}

QCoro::Task<> AlarmService::ring(QString playlistId)
{
    QPointer<AlarmService> self(this);
    if (!m_player)
        co_return;
    QList<LocalSong> songs = m_settings.records().getLocalSongsUnique();
    bool shuffled = true;
    // When no playlist has this id, all the songs are kept and still shuffled.
    if (!playlistId.isEmpty()) {
        QHash<QString, LocalSong> byId;
        for (const LocalSong& s : songs)
            byId.insert(s.id, s);
        for (const Playlist& playlist : m_settings.collections().getPlaylists()) {
            if (playlist.id != playlistId)
                continue;
            QList<LocalSong> ordered;
            // Songs on the playlist that are not among the local songs are skipped.
            for (const QString& id : playlist.songIds) {
                if (const auto it = byId.constFind(id); it != byId.constEnd())
                    ordered.append(*it);
            }
            songs = ordered;
            shuffled = false;
            break;
        }
    }
    if (songs.isEmpty())
        co_return;
    QList<LocalSong> list = songs;
    if (shuffled) {
        std::mt19937 random(std::random_device{}());
        std::shuffle(list.begin(), list.end(), random);
    }
    // The alarm never lowers the volume.
    const double volume = m_player->volume() < quietBelow ? ringVolume : m_player->volume();
    auto setting = m_player->setVolume(volume);
    co_await std::move(setting);
    // Setting the volume is awaited, so the service or the player may be gone before playback
    // starts.
    if (!self || !m_player)
        co_return;
    auto playing = m_player->playLocalSongs(list, 0);
    co_await std::move(playing);
}

#pragma once

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include "channel/WindowContract.h"

// The system media controls on Linux: an MPRIS2 player on the session bus, made with the first
// "mediaInfo". It shows the song, its state and its position; the desktop's play, pause, stop,
// next, previous and play-pause come back as `button`.
class MprisService : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";

    explicit MprisService(QObject* parent = nullptr);
    ~MprisService() override;

    // Takes "org.mpris.MediaPlayer2.tavixmusic" (or, when another copy holds it,
    // "….tavixmusic.instance<pid>") and exports the player; false without a session bus.
    bool init();
    void update(const tavix::window::MediaInfo& info);
    // No song: "Stopped" and no metadata.
    void clear();
    // Leaves the bus.
    void release();

    QString serviceName() const { return m_serviceName; }

    // Read by the bus adaptors.
    QString playbackStatus() const;
    QVariantMap metadata() const { return m_metadata; }
    qlonglong positionUs() const;

Q_SIGNALS:
    // A media action word from the desktop: "play", "pause", "toggle", "next" or "prev".
    void button(const QString& action);
    void raiseRequested();

private:
    void announce(const QVariantMap& changed);

    QDBusConnection m_bus;
    QString m_serviceName;
    QObject* m_object = nullptr;
    bool m_hasSong = false;
    bool m_playing = false;
    int64_t m_positionMs = 0;
    int64_t m_durationMs = 0;
    QElapsedTimer m_since;
    QVariantMap m_metadata;
    QString m_trackKey;
    quint64 m_trackNumber = 0;
};

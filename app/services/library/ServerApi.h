#pragma once

#include <QCoroTask>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>

#include "models/library/Song.h"

// The client of the companion music server (plain HTTP on the local network, no sign-in).
// Callers make one where they need it and pass the server address to every call.
class ServerApi : public QObject {
    Q_OBJECT
public:
    // Whole-exchange limits of the two calls; tests shorten them.
    struct Limits {
        int healthMs = 5000;
        int songsMs = 10000;
    };
    // Byte caps of the two answers: a health answer is a few bytes; a song is about 400 bytes
    // in the list, so 32 MiB holds ten times a collection of 8,000 songs.
    static constexpr qint64 maxHealthBytes = 16 * 1024;
    static constexpr qint64 maxSongListBytes = 32LL * 1024 * 1024;

    explicit ServerApi(QObject* parent = nullptr);
    explicit ServerApi(Limits limits, QObject* parent = nullptr);
    // Takes effect from the next call.
    void setLimits(Limits limits) { m_limits = limits; }

    // True when the address answers GET /api/health with 200 and {"ok": true}; false for
    // every other outcome. Never throws.
    QCoro::Task<bool> testConnection(QString address);

    // The server's songs in the order of its list, with absolute addresses. Throws
    // NetworkError: the time limit, connection errors, "HTTP " + status for any status but
    // 200, and a body that is not a UTF-8 JSON object with a "songs" array.
    QCoro::Task<QList<Song>> fetchSongs(QString address);
    // The body of the song-list answer read against the normalised server address; throws
    // NetworkError (Format) for anything but a UTF-8 JSON object with a "songs" array (or none).
    static QList<Song> readSongs(const QByteArray& body, const QString& base);

private:
    Limits m_limits;
    QNetworkAccessManager m_net;
};

#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <stdexcept>

#include "models/LocalSong.h"

class SettingsService;

// What an M3U import made.
struct M3uImportResult {
    int found = 0;  // distinct library songs put into the new playlist
    QString name;   // the new playlist's name as stored
    int total = 0;  // entry lines read
};

// An M3U file that cannot be read, or an entry that cannot be decoded.
class M3uError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Extended M3U export of local songs, and import of an M3U file as a new playlist matched
// against the local library. Stateless.
class PlaylistIo {
public:
    // "#EXTM3U", then "#EXTINF:-1,<label>" and the stored path per song; LF line ends, UTF-8.
    static QByteArray buildM3u(const QList<LocalSong>& songs);

    // Creates a playlist in the active profile from the file at `path`. Throws M3uError when
    // the file cannot be read or a file address cannot be decoded (nothing is created then),
    // and the store's error when a write fails.
    static QCoro::Task<M3uImportResult> import(const SettingsService& settings, QString path);

    // "artist - title", or the title alone without an artist.
    static QString labelOf(const LocalSong& song);
    // The text of an M3U file: UTF-8 when valid, else ISO-8859-1.
    static QString decodeText(const QByteArray& bytes);
    // The path a "file:" address names; throws M3uError on non-ASCII text, a broken escape or
    // escapes that are not UTF-8.
    static QString decodeFileAddress(const QString& entry);
};

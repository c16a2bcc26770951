#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include "models/library/LocalSong.h"
#include "services/library/M3uParser.h"

class SettingsService;

// What an M3U import made.
struct M3uImportResult {
    int found = 0; // distinct library songs put into the new playlist
    QString name;  // the new playlist's name as stored
    int total = 0; // entry lines read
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
    static M3uImportResult import(const SettingsService& settings, const QString& path);

    // "artist - title", or the title alone without an artist.
    static QString labelOf(const LocalSong& song);
    static QString decodeText(const QByteArray& bytes) { return M3uParser::decodeText(bytes); }
    static QString decodeFileAddress(const QString& entry) { return M3uParser::decodeFileAddress(entry); }
};

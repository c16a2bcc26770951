#pragma once

#include <QList>
#include <QString>

#include "models/library/LocalSong.h"

// One artist or album of the library with its songs in library order.
struct SongGroup {
    QString name;
    QString subtitle; // an album's most frequent artist text; "" for an artist
    QList<LocalSong> songs;

    // The key groups are matched and sorted by: trimmed, lower-cased.
    static QString norm(const QString& text);
};

// One group per credited artist (a song by "A feat. B" is in both), songs without a credited
// name under `unknown`; sorted by key in code-unit order.
QList<SongGroup> groupByArtist(const QList<LocalSong>& songs, const QString& unknown = QStringLiteral("?"));
// One group per non-blank album (by key), subtitled with the artist text met most often (the
// first counted wins a tie); songs without an album are left out. Sorted as above.
QList<SongGroup> groupByAlbum(const QList<LocalSong>& songs);

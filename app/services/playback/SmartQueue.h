#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <cstdint>
#include <random>

#include "models/library/LocalSong.h"

class RankedLibrary;

// Songs similar to a seed song, by a scored and partly random ranking over the library, ordered
// so that neighbours do not share an artist. Pure: no state, no storage.
class SmartQueue {
public:
    // Any generator that repeats its sequence for a seed will do; this one is fixed so that a
    // seed gives the same mixes on every build.
    using Random = std::mt19937;

    static QList<LocalSong> pick(const QSet<QString>& exclude, const QSet<QString>& favorites,
        const QList<LocalSong>& library, const QHash<QString, qint64>& playCounts, const QString& album,
        const QString& artist, int count = 10, Random* random = nullptr);
    // The same over a library ranked once for several picks.
    static QList<LocalSong> pick(const QSet<QString>& exclude, const RankedLibrary& library, const QString& album,
        const QString& artist, int count = 10, Random* random = nullptr);

    // The points of a candidate besides its random part: shared artist +4, same album +2 (only
    // for a seed album), favourite +2, plays min(log2(n + 1), 3).
    static double points(const LocalSong& song, const QSet<QString>& seedArtists, const QString& seedAlbum,
        const QSet<QString>& favorites, const QHash<QString, qint64>& playCounts);

    // The artist set of a credit: split at ",", "&", ";", " feat. ", " ft. ", " x " (any case),
    // parts trimmed and lower-cased, empty ones dropped.
    static QSet<QString> artists(const QString& text);
    // The same parts in credit order (the first is a song's artist key).
    static QStringList artistList(const QString& text);
    // Reorders so that a song shares no artist with the one before it where possible.
    static QList<LocalSong> spreadArtists(const QList<LocalSong>& songs);

    // A uniform real in [0, 1).
    static double draw(Random& random);
    // Fisher-Yates with `random`.
    static void shuffle(QList<LocalSong>& songs, Random& random);
};

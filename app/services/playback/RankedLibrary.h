#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

#include "models/library/LocalSong.h"

// A library as the smart queue ranks it: each song's artist keys, album key, like and plays
// worked out once, so that the picks of a day's mixes over a large library do not split and
// hash every credit again per pick. Keys are numbered; a credit shared by many songs is split once.
class RankedLibrary {
public:
    RankedLibrary(
        const QList<LocalSong>& songs, const QSet<QString>& favorites, const QHash<QString, qint64>& playCounts);

    const QList<LocalSong>& songs() const { return m_songs; }
    // The credited artist keys of song i, in credit order (see SmartQueue::artistList).
    const QStringList& artistListOf(qsizetype i) const { return credit(i).list; }
    // The numbers of these artist keys that some song is credited to.
    std::vector<int> artistNumbers(const QSet<QString>& keys) const;
    // Whether song i is credited to one of these artist numbers.
    bool creditsAny(qsizetype i, const std::vector<int>& artists) const;
    // The number of an album key (trimmed, lower-cased) that some song has, or -1.
    int albumNumber(const QString& key) const { return m_albumNumbers.value(key, -1); }
    int albumAt(qsizetype i) const { return m_albumOf[size_t(i)]; }
    bool likedAt(qsizetype i) const { return m_liked[size_t(i)]; }
    qint64 playsAt(qsizetype i) const { return m_plays[size_t(i)]; }
    // The first song credited to this artist key, or -1.
    qsizetype firstOfArtist(const QString& key) const { return m_firstOfArtist.value(key, -1); }

private:
    struct Credit {
        QStringList list;
        std::vector<int> artists;
    };
    const Credit& credit(qsizetype i) const { return m_credits[size_t(m_creditOf[size_t(i)])]; }

    QList<LocalSong> m_songs;
    std::vector<Credit> m_credits;
    std::vector<int> m_creditOf;
    QHash<QString, int> m_artistNumbers;
    QHash<QString, int> m_albumNumbers;
    std::vector<int> m_albumOf;
    std::vector<bool> m_liked;
    std::vector<qint64> m_plays;
    QHash<QString, qsizetype> m_firstOfArtist;
};

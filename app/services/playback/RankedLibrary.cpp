/*
 * Works out each song's artist credit, album number, like and play count in one pass, so later
 * queries are lookups. Artist and album keys get dense numbers, and each split credit is cached by
 * its raw artist text.
 */
#include "services/playback/RankedLibrary.h"

#include <algorithm>

#include "services/playback/SmartQueue.h"

namespace {
// The number of `key`, numbering it next when it is new.
int numberOf(QHash<QString, int>& numbers, const QString& key)
{
    // Numbers are dense and first-seen: the first new key gets 0, the next 1, and a repeated key
    // keeps its old number.
    const auto it = numbers.constFind(key);
    if (it != numbers.cend())
        return *it;
    const int next = int(numbers.size());
    numbers.insert(key, next);
    return next;
}
} // namespace

RankedLibrary::RankedLibrary(
    const QList<LocalSong>& songs, const QSet<QString>& favorites, const QHash<QString, qint64>& playCounts)
    : m_songs(songs)
{
    const size_t count = size_t(songs.size());
    m_creditOf.reserve(count);
    m_albumOf.reserve(count);
    m_liked.reserve(count);
    m_plays.reserve(count);
    // By the texts as stored: the names of a large library are shared between its records.
    QHash<QString, int> creditOfText;
    QHash<QString, int> albumOfText;
    for (qsizetype i = 0; i < songs.size(); ++i) {
        const LocalSong& song = songs[i];
        // Songs with identical artist text reuse one Credit; m_firstOfArtist keeps the lowest
        // index per key.
        auto credit = creditOfText.constFind(song.artist);
        if (credit == creditOfText.cend()) {
            Credit made{SmartQueue::artistList(song.artist), {}};
            for (const QString& key : std::as_const(made.list))
                made.artists.push_back(numberOf(m_artistNumbers, key));
            m_credits.push_back(std::move(made));
            credit = creditOfText.insert(song.artist, int(m_credits.size()) - 1);
        }
        m_creditOf.push_back(*credit);
        for (const QString& key : m_credits[size_t(*credit)].list)
            if (!m_firstOfArtist.contains(key))
                m_firstOfArtist.insert(key, i);
        auto album = albumOfText.constFind(song.album);
        if (album == albumOfText.cend())
            album = albumOfText.insert(song.album, numberOf(m_albumNumbers, song.album.trimmed().toLower()));
        m_albumOf.push_back(*album);
        m_liked.push_back(favorites.contains(song.id));
        // A song with no play count gets 0.
        m_plays.push_back(playCounts.value(song.id, 0));
    }
}

std::vector<int> RankedLibrary::artistNumbers(const QSet<QString>& keys) const
{
    std::vector<int> numbers;
    // Keys that no song is credited to are skipped, so the result can be shorter than keys.
    for (const QString& key : keys) {
        if (const auto it = m_artistNumbers.constFind(key); it != m_artistNumbers.cend())
            numbers.push_back(*it);
    }
    return numbers;
}

bool RankedLibrary::creditsAny(qsizetype i, const std::vector<int>& artists) const
{
    // True when any of the song's artist numbers is in artists; an empty list gives false.
    const std::vector<int>& own = credit(i).artists;
    return std::any_of(own.cbegin(), own.cend(),
        [&](int a) { return std::find(artists.cbegin(), artists.cend(), a) != artists.cend(); });
}

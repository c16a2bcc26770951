/*
 * Ranks library songs against a seed artist and album, keeps the best few and reorders them so
 * neighbours differ in artist. Each candidate's score is built from the same parts as points, plus
 * a random jitter drawn from one generator in library order; a partial sort picks the winners and
 * spreadArtists reorders them. Credits are compared as sets of trimmed, lower-cased names from
 * artistList. A caller that passes its own seeded generator gets the same picks from the same
 * library.
 */
#include "services/playback/SmartQueue.h"

#include <algorithm>
#include <cmath>

#include "services/library/ArtistCredit.h"
#include "services/playback/RankedLibrary.h"

namespace {

bool shareArtist(const QSet<QString>& a, const QSet<QString>& b)
{
    return a.intersects(b);
}

} // namespace

// Each name is kept once, in first-seen order: a credit naming Ann twice, once as "ANN ", yields
// ann once.
QStringList SmartQueue::artistList(const QString& text)
{
    QStringList out;
    for (const QString& part : text.split(ArtistCredit::separator())) {
        const QString name = part.trimmed().toLower();
        if (!name.isEmpty() && !out.contains(name))
            out.append(name);
    }
    return out;
}

QSet<QString> SmartQueue::artists(const QString& text)
{
    const QStringList list = artistList(text);
    return QSet<QString>(list.begin(), list.end());
}

double SmartQueue::draw(Random& random)
{
    // mt19937 yields 32-bit values, so dividing by 2^32 keeps the result below 1.
    return double(random()) / 4294967296.0;
}

void SmartQueue::shuffle(QList<LocalSong>& songs, Random& random)
{
    for (qsizetype i = songs.size() - 1; i > 0; --i) {
        // j falls in 0..i; the min keeps it there even if the product rounds up to i + 1.
        const auto j = qsizetype(draw(random) * double(i + 1));
        songs.swapItemsAt(i, std::min(j, i));
    }
}

double SmartQueue::points(const LocalSong& song, const QSet<QString>& seedArtists, const QString& seedAlbum,
    const QSet<QString>& favorites, const QHash<QString, qint64>& playCounts)
{
    double score = 0;
    if (shareArtist(artists(song.artist), seedArtists))
        score += 4;
    if (!seedAlbum.isEmpty() && song.album.trimmed().toLower() == seedAlbum)
        score += 2;
    if (favorites.contains(song.id))
        score += 2;
    if (const qint64 plays = playCounts.value(song.id, 0); plays > 0)
        score += std::min(std::log2(double(plays) + 1), 3.0);
    return score;
}

QList<LocalSong> SmartQueue::pick(const QSet<QString>& exclude, const QSet<QString>& favorites,
    const QList<LocalSong>& library, const QHash<QString, qint64>& playCounts, const QString& album,
    const QString& artist, int count, Random* random)
{
    return pick(exclude, RankedLibrary(library, favorites, playCounts), album, artist, count, random);
}

QList<LocalSong> SmartQueue::pick(const QSet<QString>& exclude, const RankedLibrary& library, const QString& album,
    const QString& artist, int count, Random* random)
{
    // Seeded from the device when the caller gives no generator, so such picks differ from call to
    // call.
    Random own(std::random_device{}());
    Random& rng = random ? *random : own;
    const std::vector<int> seedArtists = library.artistNumbers(artists(artist));
    const QString albumKey = album.trimmed().toLower();
    const int seedAlbum = albumKey.isEmpty() ? -1 : library.albumNumber(albumKey);

    struct Candidate {
        double score;
        qsizetype index;
    };
    const QList<LocalSong>& songs = library.songs();
    std::vector<Candidate> candidates;
    candidates.reserve(size_t(songs.size()));
    for (qsizetype i = 0; i < songs.size(); ++i) {
        if (!exclude.isEmpty() && exclude.contains(songs[i].id))
            continue;
        // Jitter lies in [0, 2), so a candidate 2 or more points ahead always ranks first, while
        // closer ones may swap. One draw per kept song, in library order, so a seeded generator
        // repeats the same picks.
        const double jitter = 2 * draw(rng);
        // Summed in the order points() sums them.
        double score = 0;
        if (library.creditsAny(i, seedArtists))
            score += 4;
        if (seedAlbum >= 0 && library.albumAt(i) == seedAlbum)
            score += 2;
        if (library.likedAt(i))
            score += 2;
        if (const qint64 plays = library.playsAt(i); plays > 0)
            score += std::min(std::log2(double(plays) + 1), 3.0);
        candidates.push_back({jitter + score, i});
    }
    // The best `count`, equal scores in library order.
    const auto better = [](const Candidate& a, const Candidate& b) {
        return a.score != b.score ? a.score > b.score : a.index < b.index;
    };
    // A negative count takes nothing; a count above the number of candidates takes them all.
    const auto end = candidates.begin() + std::min<qsizetype>(std::max(count, 0), qsizetype(candidates.size()));
    std::partial_sort(candidates.begin(), end, candidates.end(), better);
    QList<LocalSong> chosen;
    chosen.reserve(end - candidates.begin());
    for (auto it = candidates.begin(); it != end; ++it)
        chosen.append(songs[it->index]);
    return spreadArtists(chosen);
}

QList<LocalSong> SmartQueue::spreadArtists(const QList<LocalSong>& songs)
{
    QList<LocalSong> remaining = songs;
    QList<LocalSong> result;
    while (!remaining.isEmpty()) {
        const QSet<QString> previous = result.isEmpty() ? QSet<QString>() : artists(result.last().artist);
        qsizetype next = 0;
        for (qsizetype i = 0; i < remaining.size(); ++i) {
            // The first remaining song sharing no artist with the last one placed goes next; if
            // every remaining song shares one, the first remaining goes anyway. Artists A, A, B
            // become A, B, A.
            if (!shareArtist(artists(remaining[i].artist), previous)) {
                next = i;
                break;
            }
        }
        result.append(remaining.takeAt(next));
    }
    return result;
}

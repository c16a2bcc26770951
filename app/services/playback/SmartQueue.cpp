#include "services/playback/SmartQueue.h"

#include <algorithm>
#include <cmath>

#include "services/library/ArtistCredit.h"

namespace {

bool shareArtist(const QSet<QString>& a, const QSet<QString>& b)
{
    return a.intersects(b);
}

} // namespace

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
    return double(random()) / 4294967296.0;
}

void SmartQueue::shuffle(QList<LocalSong>& songs, Random& random)
{
    for (qsizetype i = songs.size() - 1; i > 0; --i) {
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
    Random own(std::random_device{}());
    Random& rng = random ? *random : own;
    const QSet<QString> seedArtists = artists(artist);
    const QString seedAlbum = album.trimmed().toLower();

    struct Candidate {
        double score;
        const LocalSong* song;
    };
    std::vector<Candidate> candidates;
    for (const LocalSong& song : library) {
        if (exclude.contains(song.id))
            continue;
        const double jitter = 2 * draw(rng);
        candidates.push_back({jitter + points(song, seedArtists, seedAlbum, favorites, playCounts), &song});
    }
    std::stable_sort(
        candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    QList<LocalSong> chosen;
    for (const Candidate& c : candidates) {
        if (chosen.size() >= count)
            break;
        chosen.append(*c.song);
    }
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
            if (!shareArtist(artists(remaining[i].artist), previous)) {
                next = i;
                break;
            }
        }
        result.append(remaining.takeAt(next));
    }
    return result;
}

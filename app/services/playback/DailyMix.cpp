/*
 * Builds the day's mixes. Each song's first credited artist is scored from its plays, its like and
 * its place in the history, and the artists are sorted by score and taken two per mix. Each mix
 * asks SmartQueue::pick for songs near one song of each of its artists, with a random source
 * seeded from the date and the mix's index. Songs placed in an earlier mix are kept out of later
 * ones. RankedLibrary supplies the artist keys, likes and plays by library index.
 */
#include "services/playback/DailyMix.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

#include "services/playback/RankedLibrary.h"
#include "services/playback/SmartQueue.h"

namespace {

// Keeps the text before the first comma, ampersand or semicolon, trimmed: "A & B, C" gives "A".
QString displayName(const QString& artistText)
{
    static const QRegularExpression split(QStringLiteral("\\s*(?:,|&|;)\\s*"));
    return artistText.split(split).value(0).trimmed();
}

} // namespace

QList<DailyMix> DailyMix::build(const QSet<QString>& favorites, const QStringList& history,
    const QList<LocalSong>& library, const QHash<QString, qint64>& playCounts, QDate date)
{
    if (library.isEmpty())
        return {};
    if (!date.isValid())
        date = QDate::currentDate();
    // The date as one decimal number: 3 March 2027 gives 20270303.
    const quint32 baseSeed = quint32(date.year() * 10000 + date.month() * 100 + date.day());

    // The credits, likes and plays are worked out once for every pick below.
    const RankedLibrary ranked(library, favorites, playCounts);
    // Only the songs of the history are looked up by id.
    const QSet<QString> inHistory(history.cbegin(), history.cend());
    // Maps each history id to its library index; if two library songs share an id, the later index
    // wins.
    QHash<QString, qsizetype> byId;
    if (!inHistory.isEmpty()) {
        for (qsizetype i = 0; i < library.size(); ++i) {
            if (inHistory.contains(library[i].id))
                byId.insert(library[i].id, i);
        }
    }
    QHash<QString, double> scores;
    QHash<QString, QString> names;
    QStringList order; // keys in the order first scored, for a fixed order among equal scores
    // Credits the weight to the song's first artist key. A song with no key adds nothing, and a
    // key's display name comes from the first song that scores it.
    const auto add = [&](qsizetype i, double weight) {
        const QStringList& keys = ranked.artistListOf(i);
        if (keys.isEmpty())
            return;
        const QString& key = keys.first();
        if (!names.contains(key)) {
            names.insert(key, displayName(library[i].artist));
            order.append(key);
        }
        scores[key] += weight;
    };
    // A song played 5 times and liked adds 5 + 2 = 7 to its artist.
    for (qsizetype i = 0; i < library.size(); ++i) {
        if (const qint64 plays = ranked.playsAt(i); plays > 0)
            add(i, double(plays));
        if (ranked.likedAt(i))
            add(i, 2);
    }
    // Weight (1 - i / (h + 1)) x 3: the newest entry 3, the oldest 6 / (h + 1).
    const double h = double(history.size());
    // With three history entries the weights are 3, 2.25 and 1.5. Ids not in the library are
    // skipped, and an id listed twice adds twice.
    for (qsizetype i = 0; i < history.size(); ++i) {
        if (const auto at = byId.constFind(history[i]); at != byId.cend())
            add(*at, (1.0 - double(i) / (h + 1)) * 3);
    }
    if (order.isEmpty())
        return {};
    QStringList keys = order;
    // The sort is stable, so artists with equal scores keep the order in which they were first
    // scored.
    std::stable_sort(
        keys.begin(), keys.end(), [&](const QString& a, const QString& b) { return scores[a] > scores[b]; });

    QSet<QString> used;
    QList<DailyMix> mixes;
    for (int i = 0; i < maxMixes; ++i) {
        // Mix i takes keys 2i and 2i+1. Five artists give the pairs (0,1), (2,3) and (4); a
        // seventh artist is never used.
        const QStringList pair = keys.mid(2 * i, 2);
        if (pair.isEmpty())
            break;
        SmartQueue::Random rnd(baseSeed + quint32(i) * 7919u);
        // Rounds up: two artists get 13 songs each, and the 26 are cut to 25 below; one artist
        // gets 25.
        const int perArtist = (songsPerMix + int(pair.size()) - 1) / int(pair.size());
        QList<LocalSong> songs;
        for (const QString& key : pair) {
            // A negative index falls back to the first song of the library.
            const LocalSong& seed = library[std::max<qsizetype>(0, ranked.firstOfArtist(key))];
            // Keeps out earlier mixes' songs and the pair's first picks, so the second artist
            // cannot repeat them.
            QSet<QString> exclude = used;
            for (const LocalSong& s : songs)
                exclude.insert(s.id);
            songs += SmartQueue::pick(exclude, ranked, seed.album, seed.artist, perArtist, &rnd);
        }
        // An empty mix takes no number, because numbers come from the count of mixes already kept.
        if (songs.isEmpty())
            continue;
        SmartQueue::shuffle(songs, rnd);
        // Every picked song is marked used, including any the cut at 25 drops, and the shuffle
        // comes first, so which songs are dropped depends on the seed.
        for (const LocalSong& s : songs)
            used.insert(s.id);
        QStringList artists;
        for (const QString& key : pair)
            artists.append(names.value(key).isEmpty() ? key : names.value(key));
        mixes.append(DailyMix{int(mixes.size()) + 1, artists, songs.mid(0, songsPerMix)});
    }
    return mixes;
}

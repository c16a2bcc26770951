/*
 * Turns a stored sort position into an order and a name, and filters and orders the Library song
 * list. filterAndSortSongs makes one pass that keeps the songs matching every query token and
 * computes each kept song's sort keys once into a Ranked entry. It then orders those entries and
 * copies the songs out by their saved index, leaving both inputs unchanged.
 */
#include "screens/library/LibrarySort.h"

#include <QRegularExpression>
#include <algorithm>
#include <numeric>
#include <vector>

LibrarySort librarySortAt(qint64 position)
{
    // A negative or too large position falls back to added.
    return position >= 0 && position < librarySortCount ? LibrarySort(int(position)) : LibrarySort::added;
}

QString librarySortName(LibrarySort sort)
{
    switch (sort) {
    case LibrarySort::added: return QStringLiteral("added");
    case LibrarySort::title: return QStringLiteral("title");
    case LibrarySort::artist: return QStringLiteral("artist");
    case LibrarySort::album: return QStringLiteral("album");
    case LibrarySort::plays: return QStringLiteral("plays");
    }
    // Reached only for a value outside the enumerators.
    return QStringLiteral("added");
}

namespace {

// One passing song with the keys its order needs, computed once.
struct Ranked {
    // Position in songs, used to copy the song into the result at the end.
    qsizetype index;
    QString first;
    QString second;
    qint64 plays = 0;
};

} // namespace

QList<LocalSong> filterAndSortSongs(
    const QList<LocalSong>& songs, const QHash<QString, qint64>& playCounts, const QString& query, LibrarySort sort)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // An empty or blank query gives no tokens, so every song passes.
    const QStringList tokens = query.toLower().split(blanks, Qt::SkipEmptyParts);

    std::vector<Ranked> passing;
    passing.reserve(size_t(songs.size()));
    for (qsizetype i = 0; i < songs.size(); ++i) {
        const LocalSong& song = songs[i];
        if (!tokens.isEmpty()) {
            // Tokens never contain white space, so the joining spaces stop a token from matching
            // across two fields.
            const QString text =
                (song.title + QLatin1Char(' ') + song.artist + QLatin1Char(' ') + song.album).toLower();
            const bool all =
                std::all_of(tokens.begin(), tokens.end(), [&](const QString& token) { return text.contains(token); });
            if (!all)
                continue;
        }
        Ranked r{i, {}, {}, 0};
        switch (sort) {
        case LibrarySort::added: break;
        case LibrarySort::title: r.first = song.title.toLower(); break;
        case LibrarySort::artist:
            r.first = song.artist.toLower();
            r.second = song.title.toLower();
            break;
        case LibrarySort::album:
            r.first = song.album.toLower();
            r.second = song.title.toLower();
            break;
        // A song with no recorded count ranks as 0 plays.
        case LibrarySort::plays: r.plays = playCounts.value(song.id, 0); break;
        }
        passing.push_back(std::move(r));
    }

    switch (sort) {
    // passing is still in stored order, so reversing it puts the last stored song first.
    case LibrarySort::added: std::reverse(passing.begin(), passing.end()); break;
    case LibrarySort::plays:
        // Reversing before the stable sort makes songs with equal counts list the later stored one
        // first. For example, stored A(3), B(5), C(3) becomes C,B,A and then B,C,A.
        std::reverse(passing.begin(), passing.end());
        std::stable_sort(
            passing.begin(), passing.end(), [](const Ranked& a, const Ranked& b) { return a.plays > b.plays; });
        break;
    default:
        // Compares the first key and uses the second only on a tie. For title the second key is
        // empty, so equal titles keep their stored order.
        std::stable_sort(passing.begin(), passing.end(), [](const Ranked& a, const Ranked& b) {
            const int c = QString::compare(a.first, b.first, Qt::CaseSensitive);
            return c != 0 ? c < 0 : QString::compare(a.second, b.second, Qt::CaseSensitive) < 0;
        });
        break;
    }

    QList<LocalSong> out;
    out.reserve(qsizetype(passing.size()));
    for (const Ranked& r : passing)
        out.append(songs[r.index]);
    return out;
}

/*
 * Builds artist and album groups from library songs with a shared GroupIndex. Each song is
 * appended to the group its normalised name selects, and a group is created on first sight under
 * the name as first written. groupByArtist splits a credit into names through ArtistCredit;
 * groupByAlbum then picks each album's subtitle. Both return the groups sorted by key.
 */
#include "services/library/SongGroup.h"

#include <QHash>
#include <QSet>
#include <algorithm>

#include "services/library/ArtistCredit.h"

namespace {

// Groups in first-met order, indexed by key.
struct GroupIndex {
    QList<SongGroup> groups;
    QHash<QString, qsizetype> byKey;

    SongGroup& at(const QString& name)
    {
        const QString key = SongGroup::norm(name);
        auto found = byKey.constFind(key);
        if (found != byKey.constEnd())
            return groups[*found];
        byKey.insert(key, groups.size());
        // The group keeps the first spelling it meets: "ABBA" and then "abba" both land in a group
        // named "ABBA".
        groups.append(SongGroup{name, QString(), {}});
        return groups.last();
    }

    QList<SongGroup> sorted()
    {
        // Keys are distinct, so the order is fully defined.
        std::sort(groups.begin(), groups.end(),
            [](const SongGroup& a, const SongGroup& b) { return SongGroup::norm(a.name) < SongGroup::norm(b.name); });
        // The list is moved out, so the index must not be used after this.
        return std::move(groups);
    }
};

} // namespace

QString SongGroup::norm(const QString& text)
{
    return text.trimmed().toLower();
}

QList<SongGroup> groupByArtist(const QList<LocalSong>& songs, const QString& unknown)
{
    GroupIndex index;
    for (const LocalSong& song : songs) {
        QStringList names = ArtistCredit::names(song.artist);
        if (names.isEmpty())
            names.append(unknown);
        QSet<QString> joined;
        for (const QString& name : names) {
            const QString key = SongGroup::norm(name);
            // A credit that names the same artist twice in different case still adds the song once
            // to that group.
            if (joined.contains(key))
                continue;
            joined.insert(key);
            index.at(name).songs.append(song);
        }
    }
    return index.sorted();
}

QList<SongGroup> groupByAlbum(const QList<LocalSong>& songs)
{
    GroupIndex index;
    for (const LocalSong& song : songs) {
        const QString album = song.album.trimmed();
        if (!album.isEmpty())
            index.at(album).songs.append(song);
    }
    for (SongGroup& group : index.groups) {
        QStringList order;
        QHash<QString, int> counts;
        for (const LocalSong& song : group.songs) {
            // Counted by raw artist text, not by key, so "ABBA" and "abba" are counted apart;
            // order records first appearance for the tie rule.
            if (!counts.contains(song.artist))
                order.append(song.artist);
            ++counts[song.artist];
        }
        QString best;
        int bestCount = 0;
        for (const QString& artist : order) {
            // A strict > keeps the earliest artist on a tie: for A, B, B, A the count is 2 to 2
            // and A stays.
            if (counts.value(artist) > bestCount) {
                best = artist;
                bestCount = counts.value(artist);
            }
        }
        group.subtitle = best;
    }
    return index.sorted();
}

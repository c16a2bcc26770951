// Writing an agreed document into the local liked songs and playlists.
#include "services/sync/LibrarySyncService.h"

#include <QSet>
#include <algorithm>

#include "models/json/JsonRead.h"

namespace {
// The local ids of a synchronised song list, keys missing here skipped, each id once.
QStringList idsOf(const QList<OrderedJson>& songs, const LocalLibrary& local)
{
    QStringList ids;
    QSet<QString> seen;
    for (const OrderedJson& song : songs) {
        const auto it = local.idByKey.constFind(song.value(QStringLiteral("k")).toString());
        if (it == local.idByKey.constEnd() || seen.contains(*it))
            continue;
        seen.insert(*it);
        ids.append(*it);
    }
    return ids;
}

QString listText(const QList<Playlist>& playlists)
{
    QString text;
    for (const Playlist& playlist : playlists)
        text += playlist.toJson().toJsonText() + QLatin1Char('\n');
    return text;
}
} // namespace

void LibrarySyncService::apply(const OrderedJson& document, const LocalLibrary& local) const
{
    // Liked songs: drop what was switched off, add what is on and exists here, newest first.
    const OrderedJson favorites = document.value(QStringLiteral("favorites"));
    const QStringList current = m_settings.getFavoriteIds();
    QStringList kept;
    for (const QString& id : current) {
        const auto key = local.keyById.constFind(id);
        const OrderedJson* entry = key == local.keyById.constEnd() ? nullptr : favorites.find(*key);
        // No entry at all: liked after the document was made, so it stays.
        if (entry && entry->isObject() && !entry->value(QStringLiteral("on")).isTrue())
            continue;
        kept.append(id);
    }
    const QSet<QString> keptSet(kept.cbegin(), kept.cend());
    QList<std::pair<QString, qint64>> added;
    QSet<QString> addedSet;
    for (qsizetype i = 0; i < favorites.size(); ++i) {
        const OrderedJson& entry = favorites.at(i);
        if (!entry.isObject() || !entry.value(QStringLiteral("on")).isTrue())
            continue;
        const auto id = local.idByKey.constFind(favorites.keyAt(i));
        if (id == local.idByKey.constEnd() || keptSet.contains(*id) || addedSet.contains(*id))
            continue;
        addedSet.insert(*id);
        added.append({*id, t(entry)});
    }
    std::stable_sort(added.begin(), added.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    QStringList liked;
    for (const auto& [id, stamp] : added)
        liked.append(id);
    liked += kept;

    // Playlists: entries rule the local ones, tombstones remove them, new ones come after.
    const OrderedJson playlists = document.value(QStringLiteral("playlists"));
    QList<Playlist> result;
    QSet<QString> localIds;
    for (const Playlist& playlist : local.playlists) {
        localIds.insert(playlist.id);
        const OrderedJson* entry = playlists.find(playlist.id);
        if (!entry || !entry->isObject()) {
            result.append(playlist);
            continue;
        }
        if (entry->value(QStringLiteral("deleted")).isTrue())
            continue;
        QStringList ids = idsOf(songEntriesOf(*entry), local);
        // Songs without a key cannot travel in the document; they keep their place here.
        for (qsizetype i = 0; i < playlist.songIds.size(); ++i) {
            const QString& id = playlist.songIds[i];
            if (!local.keyById.contains(id) && !ids.contains(id))
                ids.insert(std::min(i, ids.size()), id);
        }
        Playlist synced = playlist;
        synced.name = optionalTextOf(*entry, QStringLiteral("name")).value_or(playlist.name);
        synced.songIds = ids;
        result.append(synced);
    }
    QList<Playlist> arrived;
    for (qsizetype i = 0; i < playlists.size(); ++i) {
        const OrderedJson& entry = playlists.at(i);
        const QString& id = playlists.keyAt(i);
        if (!entry.isObject() || entry.value(QStringLiteral("deleted")).isTrue() || localIds.contains(id))
            continue;
        Playlist playlist;
        playlist.id = id;
        playlist.name = optionalTextOf(entry, QStringLiteral("name")).value_or(QString());
        playlist.songIds = idsOf(songEntriesOf(entry), local);
        const std::optional<QString> created = optionalTextOf(entry, QStringLiteral("createdAt"));
        if (created)
            playlist.createdAt = JsonRead::parseDateTime(*created);
        arrived.append(playlist);
    }
    const QDateTime noTime(QDate(2000, 1, 1), QTime(0, 0));
    std::stable_sort(arrived.begin(), arrived.end(), [&](const Playlist& a, const Playlist& b) {
        return a.createdAt.value_or(noTime) < b.createdAt.value_or(noTime);
    });
    result += arrived;
    // Written only once both halves were read without a fault.
    if (liked != current)
        m_settings.replaceFavorites(liked);
    if (listText(result) != listText(local.playlists))
        m_settings.replacePlaylists(result);
}

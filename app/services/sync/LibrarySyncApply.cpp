// Writing an agreed document into the local liked songs and playlists.
#include "services/sync/LibrarySyncService.h"

#include <QSet>
#include <algorithm>

#include "models/json/JsonRead.h"

namespace {
// The local ids of a synchronised song list, keys missing here skipped, each id once.
QStringList idsOf(const QList<nlohmann::ordered_json>& songs, const LocalLibrary& local)
{
    QStringList ids;
    QSet<QString> seen;
    for (const nlohmann::ordered_json& song : songs) {
        const auto it = local.idByKey.constFind(JsonText::text(JsonText::member(song, "k")));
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
        text += JsonText::toJsonText(playlist.toJson()) + QLatin1Char('\n');
    return text;
}
} // namespace

void LibrarySyncService::apply(const nlohmann::ordered_json& document, const LocalLibrary& local) const
{
    // Liked songs: drop what was switched off, add what is on and exists here, newest first.
    const nlohmann::ordered_json& favorites = JsonText::member(document, "favorites");
    const JsonText::MemberLookup favoriteByKey(favorites);
    const QStringList current = m_settings.collections().getFavoriteIds();
    QStringList kept;
    for (const QString& id : current) {
        const auto key = local.keyById.constFind(id);
        const nlohmann::ordered_json* entry =
            key == local.keyById.constEnd() ? nullptr : favoriteByKey.find(JsonText::utf8(*key));
        // No entry at all: liked after the document was made, so it stays.
        if (entry && entry->is_object() && JsonText::member(*entry, "on") != true)
            continue;
        kept.append(id);
    }
    const QSet<QString> keptSet(kept.cbegin(), kept.cend());
    QList<std::pair<QString, qint64>> added;
    QSet<QString> addedSet;
    for (const auto& [key, entry] : favorites.items()) {
        if (!entry.is_object() || JsonText::member(entry, "on") != true)
            continue;
        const auto id = local.idByKey.constFind(JsonText::qstring(key));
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
    const nlohmann::ordered_json& playlists = JsonText::member(document, "playlists");
    const JsonText::MemberLookup playlistById(playlists);
    QList<Playlist> result;
    QSet<QString> localIds;
    for (const Playlist& playlist : local.playlists) {
        localIds.insert(playlist.id);
        const nlohmann::ordered_json* entry = playlistById.find(JsonText::utf8(playlist.id));
        if (!entry || !entry->is_object()) {
            result.append(playlist);
            continue;
        }
        if (JsonText::member(*entry, "deleted") == true)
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
    for (const auto& [key, entry] : playlists.items()) {
        const QString id = JsonText::qstring(key);
        if (!entry.is_object() || JsonText::member(entry, "deleted") == true || localIds.contains(id))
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
        m_settings.collections().replaceFavorites(liked);
    if (listText(result) != listText(local.playlists))
        m_settings.collections().replacePlaylists(result);
}

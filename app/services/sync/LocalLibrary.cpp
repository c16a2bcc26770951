/*
 * Builds the per-device song index that library sync reads: each song is keyed through
 * LibrarySyncService, the first id and texts met for a key stand for it, and playlists are mapped
 * back to keys in order.
 */
#include "services/sync/LocalLibrary.h"

#include <QSet>

#include "services/sync/LibrarySyncService.h"

QStringList LocalLibrary::keysOf(const Playlist& playlist) const
{
    QStringList keys;
    QSet<QString> seen;
    for (const QString& id : playlist.songIds) {
        const auto it = keyById.constFind(id);
        if (it == keyById.constEnd() || seen.contains(*it))
            continue;
        seen.insert(*it);
        keys.append(*it);
    }
    return keys;
}

void LocalLibrary::addLocalSong(const QString& id, const QString& title, const QString& artist, const QString& album)
{
    add(LibrarySyncService::localSongKeyOf(title, artist), id, SongInfo{title, artist, album});
}

void LocalLibrary::addSong(const QString& id, const QString& title, const QString& artist, const QString& album)
{
    add(LibrarySyncService::songKeyOf(title, artist), id, SongInfo{title, artist, album});
}

void LocalLibrary::add(const std::optional<QString>& key, const QString& id, const SongInfo& info)
{
    if (!key)
        return;
    // A later song with the same key keeps the first id and texts, but keyById still records every
    // id, so a playlist that lists the duplicate still maps it to the key.
    if (!idByKey.contains(*key))
        idByKey.insert(*key, id);
    keyById.insert(id, *key);
    if (!infoByKey.contains(*key))
        infoByKey.insert(*key, info);
}

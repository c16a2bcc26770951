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

void LocalLibrary::addSong(const QString& id, const QString& title, const QString& artist, const QString& album)
{
    const std::optional<QString> key = LibrarySyncService::songKeyOf(title, artist);
    if (!key)
        return;
    if (!idByKey.contains(*key))
        idByKey.insert(*key, id);
    keyById.insert(id, *key);
    if (!infoByKey.contains(*key))
        infoByKey.insert(*key, SongInfo{title, artist, album});
}

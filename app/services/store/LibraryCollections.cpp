// Liked songs, playlists and the metadata of songs that are not local files.
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

#include "models/library/IdClock.h"
#include "models/json/JsonRead.h"
#include "services/store/PrefKeys.h"
#include "services/store/LibraryCollections.h"
#include "services/store/SettingsService.h"
#include "services/store/StoredRecords.h"

namespace {
// The ids of `order` that `current` holds, in that order, then the rest of `current` in its own
// order. Each id of the order takes the first stored entry not yet taken, so a reorder neither
// drops nor repeats an entry of a list that holds an id twice.
QStringList reordered(const QStringList& current, const QStringList& order)
{
    // Marks which stored entries an id of the order has already claimed, so a repeated id in the
    // order takes the next unclaimed copy, or none. Example: current [a, b, a] and order [a, a, c]
    // give [a, a, b]. The first a takes index 0, the second takes index 2, and c is not stored, so
    // it is dropped.
    QList<bool> taken(current.size(), false);
    QStringList result;
    for (const QString& id : order) {
        for (qsizetype i = 0; i < current.size(); ++i) {
            if (!taken[i] && current[i] == id) {
                taken[i] = true;
                result.append(id);
                break;
            }
        }
    }
    // Entries the order did not name follow the ordered ones in their stored order, so a partial
    // or stale order never loses a song.
    for (qsizetype i = 0; i < current.size(); ++i) {
        if (!taken[i])
            result.append(current[i]);
    }
    return result;
}

QList<Playlist>::iterator findPlaylist(QList<Playlist>& list, const QString& id)
{
    // Returns the first playlist with the id, or the end iterator when none has it.
    return std::find_if(list.begin(), list.end(), [&](const Playlist& p) { return p.id == id; });
}
} // namespace

QStringList LibraryCollections::getFavoriteIds() const
{
    return prefs().get(key(PrefKeys::favoriteSongs));
}

QSet<QString> LibraryCollections::getFavoriteIdsSet() const
{
    const QStringList ids = getFavoriteIds();
    // Duplicate ids in the stored list collapse here; the set only answers membership.
    return QSet<QString>(ids.cbegin(), ids.cend());
}

void LibraryCollections::setFavorite(const QString& songId, bool liked) const
{
    // Removing before prepending keeps the list newest first: liking an already liked song moves
    // its first occurrence to the front, and unliking drops that occurrence.
    QStringList ids = getFavoriteIds();
    ids.removeOne(songId);
    if (liked)
        ids.prepend(songId);
    replaceFavorites(ids);
    // Only this method wakes listeners; replaceFavorites and reorderFavorites write without
    // calling changed.
    changed();
}

void LibraryCollections::replaceFavorites(const QStringList& ids) const
{
    prefs().set(key(PrefKeys::favoriteSongs), ids);
}

void LibraryCollections::reorderFavorites(const QStringList& order) const
{
    replaceFavorites(reordered(getFavoriteIds(), order));
}

QList<Playlist> LibraryCollections::getPlaylists() const
{
    return readStoredRecords<Playlist>(prefs().find(key(PrefKeys::playlists)));
}

void LibraryCollections::savePlaylists(const QList<Playlist>& playlists, bool notify) const
{
    // The whole list is rebuilt from each playlist's JSON and stored as one text value, replacing
    // what was there.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Playlist& p : playlists)
        list.push_back(p.toJson());
    prefs().set(key(PrefKeys::playlists), JsonText::toJsonText(list));
    if (notify)
        changed();
}

Playlist LibraryCollections::createPlaylist(const QString& name) const
{
    Playlist p;
    // The id is IdClock's microsecond count behind a fixed prefix.
    p.id = QStringLiteral("pl_") + QString::number(IdClock::nextMicros());
    p.name = name.trimmed();
    // A name that trims to nothing falls back to a fixed default name.
    if (p.name.isEmpty())
        p.name = QStringLiteral("Çalma listesi");
    p.createdAt = QDateTime::currentDateTime();
    // Read, append and write back the whole list; savePlaylists notifies listeners by default.
    QList<Playlist> playlists = getPlaylists();
    playlists.append(p);
    savePlaylists(playlists);
    return p;
}

bool LibraryCollections::addToPlaylist(const QString& playlistId, const QString& songId) const
{
    QList<Playlist> playlists = getPlaylists();
    const auto it = findPlaylist(playlists, playlistId);
    // An unknown playlist, or a song already in it, returns false and saves nothing, so this path
    // adds each song to a playlist at most once.
    if (it == playlists.end() || it->songIds.contains(songId))
        return false;
    it->songIds.append(songId);
    savePlaylists(playlists);
    return true;
}

void LibraryCollections::removeFromPlaylist(const QString& playlistId, const QString& songId) const
{
    QList<Playlist> playlists = getPlaylists();
    const auto it = findPlaylist(playlists, playlistId);
    // An unknown playlist (deleted meanwhile) changes nothing and wakes no listener.
    if (it == playlists.end())
        return;
    // Every occurrence of the song goes, and the list is saved and listeners are woken even when
    // the song was not in it.
    it->songIds.removeAll(songId);
    savePlaylists(playlists);
}

void LibraryCollections::renamePlaylist(const QString& playlistId, const QString& name) const
{
    QList<Playlist> playlists = getPlaylists();
    const auto it = findPlaylist(playlists, playlistId);
    if (it == playlists.end())
        return;
    const QString trimmed = name.trimmed();
    // A blank name keeps the old one, yet the list is still saved and listeners notified.
    if (!trimmed.isEmpty())
        it->name = trimmed;
    savePlaylists(playlists);
}

void LibraryCollections::reorderPlaylist(const QString& playlistId, const QStringList& order) const
{
    QList<Playlist> playlists = getPlaylists();
    const auto it = findPlaylist(playlists, playlistId);
    if (it == playlists.end())
        return;
    it->songIds = reordered(it->songIds, order);
    savePlaylists(playlists);
}

void LibraryCollections::deletePlaylist(const QString& playlistId) const
{
    QList<Playlist> playlists = getPlaylists();
    playlists.removeIf([&](const Playlist& p) { return p.id == playlistId; });
    savePlaylists(playlists);
    // Its folder entry goes as well, so the folder map keeps no deleted id. An unknown id still
    // rewrites the list and notifies.
    setPlaylistFolder(playlistId, std::nullopt);
}

void LibraryCollections::setPlaylistCover(const QString& playlistId, const std::optional<QString>& path) const
{
    QList<Playlist> playlists = getPlaylists();
    const auto it = findPlaylist(playlists, playlistId);
    if (it != playlists.end()) {
        // A nullopt path clears the cover instead of leaving it as it was. The save does not
        // notify listeners, and it happens even for an unknown playlist.
        Playlist::Changes changes;
        changes.coverPath = path;
        changes.clearCover = !path.has_value();
        *it = it->copyWith(changes);
    }
    savePlaylists(playlists, false);
}

void LibraryCollections::replacePlaylists(const QList<Playlist>& playlists) const
{
    savePlaylists(playlists, false);
}

QHash<QString, QString> LibraryCollections::getPlaylistFolders() const
{
    const QJsonObject map = readMap(PrefKeys::playlistFolders);
    QHash<QString, QString> folders;
    for (auto it = map.begin(); it != map.end(); ++it) {
        // Entries that are not strings, or are empty, are skipped; setPlaylistFolder never stores
        // an empty one.
        if (it.value().isString() && !it.value().toString().isEmpty())
            folders.insert(it.key(), it.value().toString());
    }
    return folders;
}

void LibraryCollections::setPlaylistFolder(const QString& playlistId, const std::optional<QString>& folder) const
{
    QJsonObject map = readMap(PrefKeys::playlistFolders);
    const QString trimmed = folder ? folder->trimmed() : QString();
    // A missing or blank folder removes the entry; when there was no entry, nothing is written.
    if (trimmed.isEmpty()) {
        if (!map.contains(playlistId))
            return;
        map.remove(playlistId);
    } else {
        map.insert(playlistId, trimmed);
    }
    writeMap(PrefKeys::playlistFolders, map);
}

void LibraryCollections::saveStreamedMeta(const Song& song) const
{
    QJsonObject map = readMap(PrefKeys::streamedSongsMeta);
    // The song's JSON is kept as a text value under its id, so a later save for the same id
    // replaces the earlier one.
    map.insert(song.id, JsonText::toJsonText(song.toJson()));
    writeMap(PrefKeys::streamedSongsMeta, map);
}

QHash<QString, Song> LibraryCollections::getStreamedSongs() const
{
    const QJsonObject map = readMap(PrefKeys::streamedSongsMeta);
    QHash<QString, Song> songs;
    for (auto it = map.begin(); it != map.end(); ++it) {
        // Entries that are not text, are not a JSON object, or that Song::fromStoredJson rejects
        // are skipped one at a time, so one broken record does not hide the rest.
        if (!it.value().isString())
            continue;
        const QJsonDocument doc = QJsonDocument::fromJson(it.value().toString().toUtf8());
        if (!doc.isObject())
            continue;
        try {
            songs.insert(it.key(), Song::fromStoredJson(doc.object()));
        } catch (const JsonFormatError&) {
            // This record alone is unreadable.
        }
    }
    return songs;
}

void LibraryCollections::addDownloadedSong(const QString& songId) const
{
    QStringList ids = getDownloadedSongIds();
    // An id already listed is not added again; the list stays in order of first download.
    if (ids.contains(songId))
        return;
    ids.append(songId);
    prefs().set(key(PrefKeys::downloadedSongs), ids);
}

QStringList LibraryCollections::getDownloadedSongIds() const
{
    return prefs().get(key(PrefKeys::downloadedSongs));
}

void LibraryCollections::saveDownloadedSongMeta(const QString& songId, const QString& title, const QString& artist,
    const QString& album, const QString& localPath) const
{
    QJsonObject map = readMap(PrefKeys::downloadedSongsMeta);
    // Stored as JSON text in the map under the song id, so a new call replaces all four fields at
    // once.
    const nlohmann::ordered_json meta = nlohmann::ordered_json::object({
        {QStringLiteral("title"), title},
        {QStringLiteral("artist"), artist},
        {QStringLiteral("album"), album},
        {QStringLiteral("localPath"), localPath},
    });
    map.insert(songId, JsonText::toJsonText(meta));
    writeMap(PrefKeys::downloadedSongsMeta, map);
}

void LibraryCollections::removeSongIdFromCollections(const QString& songId) const
{
    QStringList favorites = getFavoriteIds();
    // removeOne takes only the first occurrence, and the list is written only when one was found.
    if (favorites.removeOne(songId))
        replaceFavorites(favorites);
    QList<Playlist> playlists = getPlaylists();
    bool held = false;
    for (Playlist& p : playlists)
        held = p.songIds.removeAll(songId) > 0 || held;
    // Written only when some playlist changed, and through replacePlaylists, so without a
    // notification.
    if (held)
        replacePlaylists(playlists);
}

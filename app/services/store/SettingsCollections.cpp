// Liked songs, playlists and the metadata of songs that are not local files.
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

#include "models/library/IdClock.h"
#include "models/json/JsonRead.h"
#include "services/store/PrefKeys.h"
#include "services/store/SettingsService.h"
#include "services/store/StoredRecords.h"

namespace {
// The ids of `order` that `current` holds, in that order, then the rest of `current` in its own
// order. Each id of the order takes the first stored entry not yet taken, so a reorder neither
// drops nor repeats an entry of a list that holds an id twice.
QStringList reordered(const QStringList& current, const QStringList& order)
{
    // Marks which stored entries are already placed, so each repeated id takes a distinct entry.
    // Example: current [a,b,a] with order [a,a,c] takes indices 0 and 2 and skips c as not held,
    // then appends b, giving [a,a,b].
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
    // Entries the order does not name follow in their own relative order, so a partial order never
    // loses ids.
    for (qsizetype i = 0; i < current.size(); ++i) {
        if (!taken[i])
            result.append(current[i]);
    }
    return result;
}

// Returns list.end() when no playlist has the id, and every caller checks for that first. The
// iterator points into the caller's copy, so edits land in the list that is saved next.
QList<Playlist>::iterator findPlaylist(QList<Playlist>& list, const QString& id)
{
    return std::find_if(list.begin(), list.end(), [&](const Playlist& p) { return p.id == id; });
}
} // namespace

QStringList SettingsService::getFavoriteIds() const
{
    // An absent value reads as an empty list. The key is scoped to the active profile, so each
    // profile has its own likes.
    return prefs().getStringList(key(PrefKeys::favoriteSongs)).value_or(QStringList());
}

QSet<QString> SettingsService::getFavoriteIdsSet() const
{
    const QStringList ids = getFavoriteIds();
    return QSet<QString>(ids.cbegin(), ids.cend());
}

void SettingsService::setFavorite(const QString& songId, bool liked) const
{
    // Removing before prepending moves an already liked song to the front instead of listing it
    // twice. Unliking drops only the first occurrence.
    QStringList ids = getFavoriteIds();
    ids.removeOne(songId);
    if (liked)
        ids.prepend(songId);
    replaceFavorites(ids);
    changed();
}

void SettingsService::replaceFavorites(const QStringList& ids) const
{
    // Writes the list exactly as given, with no de-duplication and no changed() call.
    prefs().setStringList(key(PrefKeys::favoriteSongs), ids);
}

void SettingsService::reorderFavorites(const QStringList& order) const
{
    replaceFavorites(reordered(getFavoriteIds(), order));
}

QList<Playlist> SettingsService::getPlaylists() const
{
    // Stored text that is absent or unreadable yields an empty list rather than an error.
    return readStoredRecords<Playlist>(prefs().getString(key(PrefKeys::playlists)));
}

// Replaces the whole stored array with every playlist in the given order. Passing notify as false
// skips changed(), as cover edits and replacePlaylists do.
void SettingsService::savePlaylists(const QList<Playlist>& playlists, bool notify) const
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Playlist& p : playlists)
        list.push_back(p.toJson());
    prefs().setString(key(PrefKeys::playlists), JsonText::toJsonText(list));
    if (notify)
        changed();
}

Playlist SettingsService::createPlaylist(const QString& name) const
{
    Playlist p;
    // The id's uniqueness rests on IdClock::nextMicros().
    p.id = QStringLiteral("pl_") + QString::number(IdClock::nextMicros());
    p.name = name.trimmed();
    // A blank or whitespace-only name falls back to a fixed default name.
    if (p.name.isEmpty())
        p.name = QStringLiteral("Çalma listesi");
    p.createdAt = QDateTime::currentDateTime();
    QList<Playlist> playlists = getPlaylists();
    playlists.append(p);
    savePlaylists(playlists);
    return p;
}

bool SettingsService::addToPlaylist(const QString& playlistId, const QString& songId) const
{
    QList<Playlist> playlists = getPlaylists();
    const auto it = findPlaylist(playlists, playlistId);
    // An unknown playlist or a song already in it returns false and writes nothing, so this call
    // never adds a duplicate.
    if (it == playlists.end() || it->songIds.contains(songId))
        return false;
    it->songIds.append(songId);
    savePlaylists(playlists);
    return true;
}

void SettingsService::removeFromPlaylist(const QString& playlistId, const QString& songId) const
{
    QList<Playlist> playlists = getPlaylists();
    const auto it = findPlaylist(playlists, playlistId);
    // An unknown playlist (deleted meanwhile) changes nothing and wakes no listener.
    if (it == playlists.end())
        return;
    // Drops every occurrence of the song, and saves even when the song was not there.
    it->songIds.removeAll(songId);
    savePlaylists(playlists);
}

void SettingsService::renamePlaylist(const QString& playlistId, const QString& name) const
{
    QList<Playlist> playlists = getPlaylists();
    const auto it = findPlaylist(playlists, playlistId);
    if (it == playlists.end())
        return;
    const QString trimmed = name.trimmed();
    // A blank new name keeps the old name, yet the list is still saved.
    if (!trimmed.isEmpty())
        it->name = trimmed;
    savePlaylists(playlists);
}

void SettingsService::reorderPlaylist(const QString& playlistId, const QStringList& order) const
{
    QList<Playlist> playlists = getPlaylists();
    const auto it = findPlaylist(playlists, playlistId);
    if (it == playlists.end())
        return;
    it->songIds = reordered(it->songIds, order);
    savePlaylists(playlists);
}

void SettingsService::deletePlaylist(const QString& playlistId) const
{
    QList<Playlist> playlists = getPlaylists();
    playlists.removeIf([&](const Playlist& p) { return p.id == playlistId; });
    savePlaylists(playlists);
    // Also drops the playlist's folder entry. setPlaylistFolder writes nothing when there was no
    // such entry.
    setPlaylistFolder(playlistId, std::nullopt);
}

void SettingsService::setPlaylistCover(const QString& playlistId, const std::optional<QString>& path) const
{
    QList<Playlist> playlists = getPlaylists();
    const auto it = findPlaylist(playlists, playlistId);
    if (it != playlists.end()) {
        Playlist::Changes changes;
        changes.coverPath = path;
        // An empty path sets clearCover, so that copyWith is asked to remove the cover instead of
        // keeping the old one.
        changes.clearCover = !path.has_value();
        *it = it->copyWith(changes);
    }
    // Saved without notifying listeners; an unknown id rewrites the list unchanged.
    savePlaylists(playlists, false);
}

void SettingsService::replacePlaylists(const QList<Playlist>& playlists) const
{
    savePlaylists(playlists, false);
}

QHash<QString, QString> SettingsService::getPlaylistFolders() const
{
    const QJsonObject map = readMap(PrefKeys::playlistFolders);
    QHash<QString, QString> folders;
    for (auto it = map.begin(); it != map.end(); ++it) {
        // Non-string and empty values are left out, so callers get only usable folder names.
        if (it.value().isString() && !it.value().toString().isEmpty())
            folders.insert(it.key(), it.value().toString());
    }
    return folders;
}

void SettingsService::setPlaylistFolder(const QString& playlistId, const std::optional<QString>& folder) const
{
    QJsonObject map = readMap(PrefKeys::playlistFolders);
    // A null or blank folder means removing the mapping; when there is none to remove, nothing is
    // written.
    const QString trimmed = folder ? folder->trimmed() : QString();
    if (trimmed.isEmpty()) {
        if (!map.contains(playlistId))
            return;
        map.remove(playlistId);
    } else {
        map.insert(playlistId, trimmed);
    }
    writeMap(PrefKeys::playlistFolders, map);
}

void SettingsService::saveStreamedMeta(const Song& song) const
{
    QJsonObject map = readMap(PrefKeys::streamedSongsMeta);
    // Each song is stored as JSON text inside the map under its id, so a later save for the same
    // id replaces the earlier one.
    map.insert(song.id, JsonText::toJsonText(song.toJson()));
    writeMap(PrefKeys::streamedSongsMeta, map);
}

QHash<QString, Song> SettingsService::getStreamedSongs() const
{
    const QJsonObject map = readMap(PrefKeys::streamedSongsMeta);
    QHash<QString, Song> songs;
    for (auto it = map.begin(); it != map.end(); ++it) {
        // Entries that are not text, do not parse as an object, or throw JsonFormatError are
        // skipped one by one, so one bad record does not lose the rest.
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

void SettingsService::addDownloadedSong(const QString& songId) const
{
    QStringList ids = getDownloadedSongIds();
    // An id already listed is not added again, so the list keeps download order without repeats.
    if (ids.contains(songId))
        return;
    ids.append(songId);
    prefs().setStringList(key(PrefKeys::downloadedSongs), ids);
}

QStringList SettingsService::getDownloadedSongIds() const
{
    return prefs().getStringList(key(PrefKeys::downloadedSongs)).value_or(QStringList());
}

void SettingsService::saveDownloadedSongMeta(const QString& songId, const QString& title, const QString& artist,
    const QString& album, const QString& localPath) const
{
    QJsonObject map = readMap(PrefKeys::downloadedSongsMeta);
    const nlohmann::ordered_json meta = nlohmann::ordered_json::object({
        {QStringLiteral("title"), title},
        {QStringLiteral("artist"), artist},
        {QStringLiteral("album"), album},
        {QStringLiteral("localPath"), localPath},
    });
    // Replaces any earlier metadata stored for this song id.
    map.insert(songId, JsonText::toJsonText(meta));
    writeMap(PrefKeys::downloadedSongsMeta, map);
}

void SettingsService::removeSongIdFromCollections(const QString& songId) const
{
    QStringList favorites = getFavoriteIds();
    // Only the first occurrence is removed from the likes, and the value is written only when one
    // was found.
    if (favorites.removeOne(songId))
        replaceFavorites(favorites);
    QList<Playlist> playlists = getPlaylists();
    bool held = false;
    for (Playlist& p : playlists)
        held = p.songIds.removeAll(songId) > 0 || held;
    if (held)
        replacePlaylists(playlists);
}

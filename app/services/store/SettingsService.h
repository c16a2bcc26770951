#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "models/settings/AlarmSettings.h"
#include "models/library/ListeningStats.h"
#include "models/library/LocalSong.h"
#include "models/library/Playlist.h"
#include "models/library/Song.h"
#include "models/library/SongOverride.h"
#include "services/store/LibraryChanges.h"
#include "services/store/LibraryCollections.h"
#include "services/store/LibraryRecords.h"
#include "services/store/PlayStatistics.h"
#include "services/store/PreferencesStore.h"
#include "services/store/ServerSettings.h"

// A cheap handle on the preferences store and the library's change counter it was made from;
// copies share both. It gives the parts the stored data is kept in (the song records, the
// collections, the statistics, the servers); library data lives under keys scoped to the
// active profile. Every call reads the store afresh and every write replaces the whole value.
// Calls complete synchronously (the store is in memory and writes through); a write the store
// refuses throws PreferencesError. Settings are read and written on the store by their keys.
class SettingsService {
public:
    SettingsService(PreferencesStore& store, LibraryChanges& changes) : m_store(&store), m_changes(&changes) {}

    PreferencesStore& store() const { return *m_store; }
    // The change counter of liked songs and playlists.
    LibraryChanges& libraryChanges() const { return *m_changes; }

    // The active profile id, or "default" before any profile is active.
    QString pid() const { return activeProfile(*m_store); }
    static QString activeProfile(const PreferencesStore& store);
    // The setting kept for the active profile.
    template <typename T>
    SettingKey<T> key(const SettingKey<T>& base) const
    {
        return base.scoped(pid());
    }

    // The JSON object under key(base); absent, broken or non-object text reads as empty.
    QJsonObject readMap(const SettingKey<QString>& base) const;
    void writeMap(const SettingKey<QString>& base, const QJsonObject& map) const;

    // The music folder (trimmed; an empty one is removed).
    std::optional<QString> getMusicDirectory() const;
    void setMusicDirectory(const std::optional<QString>& folder) const;

    // The music server settings.
    ServerSettings servers() const { return ServerSettings(*m_store); }

    // The local songs' records, and the liked songs and playlists.
    LibraryRecords records() const { return LibraryRecords(*m_store, *m_changes); }
    LibraryCollections collections() const { return LibraryCollections(*m_store, *m_changes); }

    // The calls of records() and collections() under their older names, while callers move.
    QList<LocalSong> getLocalSongs() const { return records().getLocalSongs(); }
    QList<LocalSong> getRawLocalSongs() const { return records().getRawLocalSongs(); }
    void saveLocalSongs(const QList<LocalSong>& songs) const { return records().saveLocalSongs(songs); }
    void addLocalSong(const LocalSong& song) const { return records().addLocalSong(song); }
    void removeLocalSong(const QString& id) const { return records().removeLocalSong(id); }
    QList<LocalSong> getLocalSongsUnique() const { return records().getLocalSongsUnique(); }
    static QList<LocalSong> findCopies(const LocalSong& song, const QList<LocalSong>& list)
    {
        return LibraryRecords::findCopies(song, list);
    }
    int cleanupLibrary() const { return records().cleanupLibrary(); }
    int cleanupLibrary(const QList<LocalSong>& songs, const QList<bool>& seen) const
    {
        return records().cleanupLibrary(songs, seen);
    }
    void migrateStoredPaths(const QString& oldRoot, const QString& newRoot) const
    {
        return records().migrateStoredPaths(oldRoot, newRoot);
    }
    static QString normPath(const QString& path) { return LibraryRecords::normPath(path); }
    static int depth(const QString& path) { return LibraryRecords::depth(path); }
    static QString copyKey(const LocalSong& song) { return LibraryRecords::copyKey(song); }
    QHash<QString, SongOverride> getSongOverrides() const { return records().getSongOverrides(); }
    void setSongOverride(const QString& songId, const QString& title, const QString& artist, const QString& album,
        const std::optional<QString>& cover = std::nullopt) const
    {
        return records().setSongOverride(songId, title, artist, album, cover);
    }
    void clearSongOverride(const QString& songId) const { return records().clearSongOverride(songId); }
    QHash<QString, QString> getCoverPathOverrides() const { return records().getCoverPathOverrides(); }
    QStringList getFavoriteIds() const { return collections().getFavoriteIds(); }
    QSet<QString> getFavoriteIdsSet() const { return collections().getFavoriteIdsSet(); }
    void setFavorite(const QString& songId, bool liked) const { return collections().setFavorite(songId, liked); }
    void replaceFavorites(const QStringList& ids) const { return collections().replaceFavorites(ids); }
    void reorderFavorites(const QStringList& order) const { return collections().reorderFavorites(order); }
    QList<Playlist> getPlaylists() const { return collections().getPlaylists(); }
    void savePlaylists(const QList<Playlist>& playlists, bool notify = true) const
    {
        return collections().savePlaylists(playlists, notify);
    }
    Playlist createPlaylist(const QString& name) const { return collections().createPlaylist(name); }
    bool addToPlaylist(const QString& playlistId, const QString& songId) const
    {
        return collections().addToPlaylist(playlistId, songId);
    }
    void removeFromPlaylist(const QString& playlistId, const QString& songId) const
    {
        return collections().removeFromPlaylist(playlistId, songId);
    }
    void renamePlaylist(const QString& playlistId, const QString& name) const
    {
        return collections().renamePlaylist(playlistId, name);
    }
    void reorderPlaylist(const QString& playlistId, const QStringList& order) const
    {
        return collections().reorderPlaylist(playlistId, order);
    }
    void deletePlaylist(const QString& playlistId) const { return collections().deletePlaylist(playlistId); }
    void setPlaylistCover(const QString& playlistId, const std::optional<QString>& path) const
    {
        return collections().setPlaylistCover(playlistId, path);
    }
    void replacePlaylists(const QList<Playlist>& playlists) const { return collections().replacePlaylists(playlists); }
    QHash<QString, QString> getPlaylistFolders() const { return collections().getPlaylistFolders(); }
    void setPlaylistFolder(const QString& playlistId, const std::optional<QString>& folder) const
    {
        return collections().setPlaylistFolder(playlistId, folder);
    }
    void saveStreamedMeta(const Song& song) const { return collections().saveStreamedMeta(song); }
    QHash<QString, Song> getStreamedSongs() const { return collections().getStreamedSongs(); }
    void addDownloadedSong(const QString& songId) const { return collections().addDownloadedSong(songId); }
    QStringList getDownloadedSongIds() const { return collections().getDownloadedSongIds(); }
    void saveDownloadedSongMeta(const QString& songId, const QString& title, const QString& artist,
        const QString& album, const QString& localPath) const
    {
        return collections().saveDownloadedSongMeta(songId, title, artist, album, localPath);
    }
    void removeSongIdFromCollections(const QString& songId) const
    {
        return collections().removeSongIdFromCollections(songId);
    }

    // Play statistics, history and small lists.
    PlayStatistics statistics() const { return PlayStatistics(*m_store, *m_changes); }

private:
    PreferencesStore& prefs() const { return *m_store; }
    void changed() const { m_changes->bump(); }

    PreferencesStore* m_store;
    LibraryChanges* m_changes;
};

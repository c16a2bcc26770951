#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "models/library/Playlist.h"
#include "models/library/Song.h"
#include "services/store/ProfileStoreHandle.h"

// The liked songs, playlists and their folders, streamed and downloaded songs of the active
// profile. A cheap handle on the preferences store and the library's change counter, which
// a change of the liked songs or the playlists raises; copies share both.
class LibraryCollections : private ProfileStoreHandle {
public:
    using ProfileStoreHandle::ProfileStoreHandle;

    // Liked songs, newest first.
    QStringList getFavoriteIds() const;
    QSet<QString> getFavoriteIdsSet() const;
    void setFavorite(const QString& songId, bool liked) const;
    void replaceFavorites(const QStringList& ids) const;
    void reorderFavorites(const QStringList& order) const;

    // Playlists and their folders.
    QList<Playlist> getPlaylists() const;
    void savePlaylists(const QList<Playlist>& playlists, bool notify = true) const;
    Playlist createPlaylist(const QString& name) const;
    bool addToPlaylist(const QString& playlistId, const QString& songId) const;
    void removeFromPlaylist(const QString& playlistId, const QString& songId) const;
    void renamePlaylist(const QString& playlistId, const QString& name) const;
    void reorderPlaylist(const QString& playlistId, const QStringList& order) const;
    void deletePlaylist(const QString& playlistId) const;
    void setPlaylistCover(const QString& playlistId, const std::optional<QString>& path) const;
    void replacePlaylists(const QList<Playlist>& playlists) const;
    QHash<QString, QString> getPlaylistFolders() const;
    void setPlaylistFolder(const QString& playlistId, const std::optional<QString>& folder) const;

    // Songs that are not local files, and downloaded server songs.
    void saveStreamedMeta(const Song& song) const;
    QHash<QString, Song> getStreamedSongs() const;
    void addDownloadedSong(const QString& songId) const;
    QStringList getDownloadedSongIds() const;
    void saveDownloadedSongMeta(const QString& songId, const QString& title, const QString& artist,
        const QString& album, const QString& localPath) const;

    // Takes the id out of the liked songs and every playlist, without a change notification.
    void removeSongIdFromCollections(const QString& songId) const;
};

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
#include "services/store/PreferencesStore.h"

// One saved music server.
struct SavedServer {
    QString name;
    QString url; // normalised
};

// A cheap handle on the preferences store and the library's change counter it was made from;
// copies share both. Library data lives under keys scoped to the active profile; every call
// reads the store afresh and every write replaces the whole value. Calls complete synchronously
// (the store is in memory and writes through); a write the store refuses throws PreferencesError.
class SettingsService {
public:
    SettingsService(PreferencesStore& store, LibraryChanges& changes) : m_store(&store), m_changes(&changes) {}

    PreferencesStore& store() const { return *m_store; }
    // The change counter of liked songs and playlists.
    LibraryChanges& libraryChanges() const { return *m_changes; }

    // The active profile id, or "default" before any profile is active.
    QString pid() const { return activeProfile(*m_store); }
    static QString activeProfile(const PreferencesStore& store);
    // base + "_" + the active profile id.
    QString key(const QString& base) const;

    // The JSON object under key(base); absent, broken or non-object text reads as empty.
    QJsonObject readMap(const QString& base) const;
    void writeMap(const QString& base, const QJsonObject& map) const;

    // Music folder, playback and sync settings.
    std::optional<QString> getMusicDirectory() const;
    void setMusicDirectory(const std::optional<QString>& folder) const;
    std::optional<double> getVolume() const;
    void setVolume(double volume) const;
    int getFadeSeconds() const;
    void setFadeSeconds(int seconds) const;
    bool getSyncEnabled() const;
    void setSyncEnabled(bool on) const;
    bool isLibraryMigratedV2() const;
    void setLibraryMigratedV2() const;
    std::optional<QString> getRaw(const QString& key) const;
    void setRaw(const QString& key, const QString& text) const;

    // Music server.
    QString getServerAddress() const;
    void setServerAddress(const QString& address) const;
    std::optional<QString> getDefaultServer() const;
    void setDefaultServer(const QString& address) const;
    QList<SavedServer> getSavedServers() const;
    void addSavedServer(const QString& name, const QString& url, bool makeDefault = false) const;
    void removeSavedServer(const QString& url) const;

    static QString normalizeServerUrl(const QString& address);
    static bool isLocalServer(const QString& host);

    // Local songs of the library (SettingsLibrary.cpp). Records are read with the user's
    // overrides applied unless named raw.
    QList<LocalSong> getLocalSongs() const;
    QList<LocalSong> getRawLocalSongs() const;
    void saveLocalSongs(const QList<LocalSong>& songs) const;
    void addLocalSong(const LocalSong& song) const;
    void removeLocalSong(const QString& id) const;
    // One record per group of copies: a liked or listed copy first, then the shallowest path.
    QList<LocalSong> getLocalSongsUnique() const;
    // The records of `list` with the song's id or copy key, in list order.
    static QList<LocalSong> findCopies(const LocalSong& song, const QList<LocalSong>& list);
    // Drops records of missing files and repeated paths; returns how many were dropped.
    int cleanupLibrary() const;
    // The same over `songs`, the stored records as just read, where a record whose `seen`
    // flag is set is known to exist (a scan has just seen its file) and needs no look at the
    // disk; records past the end of `seen` are looked for.
    int cleanupLibrary(const QList<LocalSong>& songs, const QList<bool>& seen) const;
    void migrateStoredPaths(const QString& oldRoot, const QString& newRoot) const;

    // Path keys: "\" as "/", lower case, no trailing "/"; segment count; "name|size" of the file
    // (or "path:" + the path key when the size cannot be read).
    static QString normPath(const QString& path);
    static int depth(const QString& path);
    static QString copyKey(const LocalSong& song);

    // Song overrides.
    QHash<QString, SongOverride> getSongOverrides() const;
    void setSongOverride(const QString& songId, const QString& title, const QString& artist, const QString& album,
        const std::optional<QString>& cover = std::nullopt) const;
    void clearSongOverride(const QString& songId) const;
    // Local file path to cover path.
    QHash<QString, QString> getCoverPathOverrides() const;

    // Liked songs, newest first (SettingsCollections.cpp).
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

    // Play statistics, history and small lists (SettingsStatistics.cpp). None of these raise
    // libraryChanges.
    void recordPlay(const QString& songId) const;
    QHash<QString, qint64> getPlayCounts() const;
    void recordHistory(const QString& songId) const;
    QStringList getHistoryIds(int limit = 200) const;
    // Applies one update of the listening statistics; a broken stored value or a store error
    // drops this update and leaves the stored value as it was.
    void addListening(const Song& song, qint64 ms = 0, bool play = false) const;
    ListeningStats getListeningStats() const;
    QStringList getSearchHistory() const;
    void addSearchQuery(const QString& text) const;
    void removeSearchQuery(const QString& text) const;
    void clearSearchHistory() const;
    AlarmSettings getAlarm() const;
    void setAlarm(const AlarmSettings& alarm) const;

private:
    PreferencesStore& prefs() const { return *m_store; }
    void changed() const { m_changes->bump(); }
    void storeSavedServers(const QList<SavedServer>& servers) const;

    PreferencesStore* m_store;
    LibraryChanges* m_changes;
};

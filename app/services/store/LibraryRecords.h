#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "models/library/LocalSong.h"
#include "models/library/SongOverride.h"
#include "services/store/ProfileStoreHandle.h"

class LibraryCollections;

// The local songs of the active profile: their records, the user's overrides, copies, the
// clean-up and path moves. A cheap handle on the preferences store and the library's change
// counter; copies share both.
class LibraryRecords : private ProfileStoreHandle {
public:
    using ProfileStoreHandle::ProfileStoreHandle;

    // Records are read with the user's overrides applied unless named raw.
    QList<LocalSong> getLocalSongs() const;
    QList<LocalSong> getRawLocalSongs() const;
    // The record of each of these ids that is stored (the later one of an id stored twice).
    QHash<QString, LocalSong> findLocalSongs(const QStringList& ids) const;
    void saveLocalSongs(const QList<LocalSong>& songs) const;
    void addLocalSong(const LocalSong& song) const;
    void removeLocalSong(const QString& id) const;
    // One record per group of copies: a liked or listed copy first, then the shallowest path.
    QList<LocalSong> getLocalSongsUnique() const;
    // The records of `list` with the song's id or copy key, in list order.
    static QList<LocalSong> findCopies(const LocalSong& song, const QList<LocalSong>& list);
    // Drops records of missing files and repeated paths; returns how many were dropped. A
    // missing file counts as deleted only where the library still has a file: under the same
    // one of `roots`, or, for a record under none of them, among the others under none. So a
    // folder that is empty or away for a while (a drive unplugged) keeps every record and id.
    int cleanupLibrary(const QStringList& roots = {}) const;
    // The same over `songs`, the stored records as just read, where a record whose `seen`
    // flag is set is known to exist (a scan has just seen its file) and needs no look at the
    // disk; records past the end of `seen` are looked for.
    int cleanupLibrary(const QList<LocalSong>& songs, const QList<bool>& seen, const QStringList& roots) const;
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

private:
    LibraryCollections collections() const;
};

#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "models/library/Playlist.h"

// The texts of one song as this device knows them.
struct SongInfo {
    QString title;
    QString artist;
    QString album;
};

// A snapshot of the active profile's library as library sync reads it: which local song stands
// for each song key, the liked keys and the playlists. Built fresh for each use.
struct LocalLibrary {
    QHash<QString, QString> idByKey;    // key -> the first song id met with it
    QHash<QString, QString> keyById;    // song id -> its key, for every keyed song
    QHash<QString, SongInfo> infoByKey; // key -> texts of the first song met with it
    QStringList likedKeys;              // liked-list order, each once
    QList<Playlist> playlists;          // stored order

    // Whether the song exists on this device.
    bool has(const QString& key) const { return idByKey.contains(key); }
    // The playlist's song keys in order, ids without a key skipped, each key once.
    QStringList keysOf(const Playlist& playlist) const;
    // Adds one song; the first song of a key represents it. A local song is keyed as its file
    // (LibrarySyncService::localSongKeyOf), a server song by its texts.
    void addLocalSong(const QString& id, const QString& title, const QString& artist, const QString& album);
    void addSong(const QString& id, const QString& title, const QString& artist, const QString& album);

private:
    void add(const std::optional<QString>& key, const QString& id, const SongInfo& info);
};

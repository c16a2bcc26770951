#pragma once

#include <QString>
#include <QStringList>

#include "services/store/SettingKey.h"

// Profiles, and the library data each profile keeps: a library key is stored as
// base + "_" + the active profile id.
namespace PrefKeys {

// Application scope.
inline const SettingKey<QString> activeProfile{QStringLiteral("active_profile"), QStringLiteral("default")};
inline const SettingKey<QString> profiles{QStringLiteral("profiles"), QStringLiteral("[]")};
inline const QString accountProfiles = QStringLiteral("account_profiles");

// Profile scope.
inline const QString favoriteSongs = QStringLiteral("favorite_songs");
inline const QString playlists = QStringLiteral("playlists");
inline const QString playlistFolders = QStringLiteral("playlist_folders");
inline const QString localSongs = QStringLiteral("local_songs");
inline const QString songOverrides = QStringLiteral("song_overrides");
inline const QString streamedSongsMeta = QStringLiteral("streamed_songs_meta");
inline const QString downloadedSongs = QStringLiteral("downloaded_songs");
inline const QString downloadedSongsMeta = QStringLiteral("downloaded_songs_meta");
inline const QString playCounts = QStringLiteral("play_counts");
inline const QString playHistory = QStringLiteral("play_history");
inline const QString listenStats = QStringLiteral("listen_stats");
inline const QString searchHistory = QStringLiteral("search_history");
inline const QString alarm = QStringLiteral("alarm");
inline const QStringList libraryKeys = {favoriteSongs, playlists, playlistFolders, localSongs, songOverrides,
    streamedSongsMeta, downloadedSongs, downloadedSongsMeta, playCounts, playHistory, listenStats, searchHistory,
    alarm};

} // namespace PrefKeys

/*
 * Declares the keys for the profile list and for the library data kept per profile. activeProfile,
 * profiles and accountProfiles hold one value for the whole application. Every key under "Profile
 * scope" is named again in libraryKeys, so a key added to that block must be added to that list as
 * well.
 */
#pragma once

#include <QString>
#include <QStringList>

#include "services/store/SettingKey.h"

// Profiles, and the library data each profile keeps: a library key is stored as
// base + "_" + the active profile id.
namespace PrefKeys {

// Application scope.
inline const SettingKey<QString> activeProfile{QStringLiteral("active_profile"), QStringLiteral("default")};
// The default is the text of an empty JSON array, not an empty string.
inline const SettingKey<QString> profiles{QStringLiteral("profiles"), QStringLiteral("[]")};
inline const SettingKey<QString> accountProfiles{QStringLiteral("account_profiles")};

// Profile scope.
inline const SettingKey<QStringList> favoriteSongs{QStringLiteral("favorite_songs")};
inline const SettingKey<QString> playlists{QStringLiteral("playlists")};
inline const SettingKey<QString> playlistFolders{QStringLiteral("playlist_folders")};
inline const SettingKey<QString> localSongs{QStringLiteral("local_songs")};
inline const SettingKey<QString> songOverrides{QStringLiteral("song_overrides")};
inline const SettingKey<QString> streamedSongsMeta{QStringLiteral("streamed_songs_meta")};
// Unlike its neighbours this is a list of strings; the matching details are a separate text key,
// downloadedSongsMeta.
inline const SettingKey<QStringList> downloadedSongs{QStringLiteral("downloaded_songs")};
inline const SettingKey<QString> downloadedSongsMeta{QStringLiteral("downloaded_songs_meta")};
inline const SettingKey<QString> playCounts{QStringLiteral("play_counts")};
inline const SettingKey<QStringList> playHistory{QStringLiteral("play_history")};
inline const SettingKey<QString> listenStats{QStringLiteral("listen_stats")};
inline const SettingKey<QStringList> searchHistory{QStringLiteral("search_history")};
// The last profile-scope key; libraryKeys below ends with it too, keeping the same order as the
// declarations.
inline const SettingKey<QString> alarm{QStringLiteral("alarm")};
// The names of the keys above.
inline const QStringList libraryKeys = {favoriteSongs.name, playlists.name, playlistFolders.name, localSongs.name,
    songOverrides.name, streamedSongsMeta.name, downloadedSongs.name, downloadedSongsMeta.name, playCounts.name,
    playHistory.name, listenStats.name, searchHistory.name, alarm.name};

} // namespace PrefKeys

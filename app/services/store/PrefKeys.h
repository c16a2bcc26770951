#pragma once

#include <QString>
#include <QStringList>

// Every preference key of the library, playback and shell. Library keys ("profile" scope) are
// stored as base + "_" + the active profile id; the others are bare.
namespace PrefKeys {

// Profiles (application)
inline const QString activeProfile = QStringLiteral("active_profile");
inline const QString profiles = QStringLiteral("profiles");
inline const QString accountProfiles = QStringLiteral("account_profiles");

// Library data (profile)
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
inline const QStringList libraryKeys = { favoriteSongs, playlists, playlistFolders, localSongs,
    songOverrides, streamedSongsMeta, downloadedSongs, downloadedSongsMeta, playCounts, playHistory,
    listenStats, searchHistory, alarm };

// Music folder and library (application)
inline const QString musicDirectory = QStringLiteral("music_directory");
inline const QString libraryMigratedV2 = QStringLiteral("library_migrated_v2");
inline const QString librarySyncEnabled = QStringLiteral("library_sync_enabled");
inline const QString librarySort = QStringLiteral("library_sort");
inline const QString homeLayoutOrder = QStringLiteral("home_layout_v1_order");
inline const QString homeLayoutHidden = QStringLiteral("home_layout_v1_hidden");

// Playback (application)
inline const QString playerVolume = QStringLiteral("player_volume");
inline const QString crossfadeSeconds = QStringLiteral("crossfade_seconds");
inline const QString playShuffle = QStringLiteral("play_shuffle");
inline const QString playRepeat = QStringLiteral("play_repeat");
inline const QString playSpeed = QStringLiteral("play_speed");
inline const QString smartQueue = QStringLiteral("smart_queue");
inline const QString normalizeVolume = QStringLiteral("normalize_volume");
inline const QString loudnessCache = QStringLiteral("loudness_cache_v1");
inline const QString loudnessRecent = QStringLiteral("loudness_recent_v1");
inline const QString eqEnabled = QStringLiteral("eq_enabled");
inline const QString eqPreset = QStringLiteral("eq_preset");
inline const QString eqGains = QStringLiteral("eq_gains");

// Music server (application)
inline const QString serverAddress = QStringLiteral("server_address");
inline const QString defaultServer = QStringLiteral("default_server");
inline const QString savedServers = QStringLiteral("saved_servers");

// Language and appearance (application)
inline const QString appLanguage = QStringLiteral("app_language");
inline const QString appLanguageEnglish = QStringLiteral("app_language_english");
inline const QString accentColor = QStringLiteral("accent_color");
inline const QString uiScale = QStringLiteral("ui_scale");
inline const QString showArtwork = QStringLiteral("show_artwork");
inline const QString backgroundStyle = QStringLiteral("background_style");
inline const QString bgGradientA = QStringLiteral("bg_gradient_a");
inline const QString bgGradientB = QStringLiteral("bg_gradient_b");
inline const QString bgImagePath = QStringLiteral("bg_image_path");
inline const QString bgBlur = QStringLiteral("bg_blur");
inline const QString bgDim = QStringLiteral("bg_dim");
inline const QString tileRadius = QStringLiteral("tile_radius");

// Desktop, performance and shell (application)
inline const QString closeToTray = QStringLiteral("close_to_tray");
inline const QString mediaKeys = QStringLiteral("media_keys");
inline const QString globalHotkeys = QStringLiteral("global_hotkeys");
inline const QString discordPresence = QStringLiteral("discord_presence");
inline const QString discordSongOnly = QStringLiteral("discord_song_only");
inline const QString perfQuality = QStringLiteral("perf_quality");
inline const QString perfRamMb = QStringLiteral("perf_ram_mb");
inline const QString perfCpu = QStringLiteral("perf_cpu");
inline const QString visualizerOn = QStringLiteral("visualizer_on");
inline const QString navOrder = QStringLiteral("nav_order");

} // namespace PrefKeys

/*
 * Declares the settings keys for desktop integration, performance, the visualizer and navigation,
 * each a typed name with an optional default. The tray, media-key, hotkey, Discord presence and
 * visualizer switches default to on. The three perf keys and navOrder are given no default
 * argument.
 */
#pragma once

#include <QString>

#include "services/store/SettingKey.h"

// Desktop integration, performance, the visualizer and the shell.
namespace PrefKeys {

inline const SettingKey<bool> closeToTray{QStringLiteral("close_to_tray"), true};
inline const SettingKey<bool> mediaKeys{QStringLiteral("media_keys"), true};
inline const SettingKey<bool> globalHotkeys{QStringLiteral("global_hotkeys"), true};
inline const SettingKey<bool> discordPresence{QStringLiteral("discord_presence"), true};
// Off by default, while discordPresence above is on.
inline const SettingKey<bool> discordSongOnly{QStringLiteral("discord_song_only"), false};
inline const SettingKey<qint64> perfQuality{QStringLiteral("perf_quality")};
inline const SettingKey<qint64> perfRamMb{QStringLiteral("perf_ram_mb")};
inline const SettingKey<qint64> perfCpu{QStringLiteral("perf_cpu")};
inline const SettingKey<bool> visualizerOn{QStringLiteral("visualizer_on"), true};
inline const SettingKey<QStringList> navOrder{QStringLiteral("nav_order")};

} // namespace PrefKeys

#pragma once

#include <QString>

// Desktop integration, performance, the visualizer and the shell.
namespace PrefKeys {

inline const QString closeToTray = QStringLiteral("close_to_tray");
inline constexpr bool closeToTrayDefault = true;
inline const QString mediaKeys = QStringLiteral("media_keys");
inline constexpr bool mediaKeysDefault = true;
inline const QString globalHotkeys = QStringLiteral("global_hotkeys");
inline constexpr bool globalHotkeysDefault = true;
inline const QString discordPresence = QStringLiteral("discord_presence");
inline constexpr bool discordPresenceDefault = true;
inline const QString discordSongOnly = QStringLiteral("discord_song_only");
inline constexpr bool discordSongOnlyDefault = false;
inline const QString perfQuality = QStringLiteral("perf_quality");
inline const QString perfRamMb = QStringLiteral("perf_ram_mb");
inline const QString perfCpu = QStringLiteral("perf_cpu");
inline const QString visualizerOn = QStringLiteral("visualizer_on");
inline constexpr bool visualizerOnDefault = true;
inline const QString navOrder = QStringLiteral("nav_order");

} // namespace PrefKeys

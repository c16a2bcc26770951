#pragma once

#include <QString>

#include "services/store/SettingKey.h"

// Playback, loudness and the equalizer.
namespace PrefKeys {

// Absent until the volume is first changed; a start before that keeps the player's own.
inline const SettingKey<double> playerVolume{QStringLiteral("player_volume"), 1.0, {{0.0, 1.0}}};
inline constexpr int crossfadeSecondsMax = 12;
inline const SettingKey<qint64> crossfadeSeconds{QStringLiteral("crossfade_seconds"), 0, {{0, crossfadeSecondsMax}}};
inline const SettingKey<bool> playShuffle{QStringLiteral("play_shuffle"), false};
// The position of the mode in PlayRepeat.
inline const SettingKey<qint64> playRepeat{QStringLiteral("play_repeat"), 0};
// Stored as a double; a whole number from an older build is read too.
inline const SettingKey<double> playSpeed{QStringLiteral("play_speed"), 1.0, {{0.5, 2.0}}};
// The same key as an older build stored it, a whole number.
inline const SettingKey<qint64> playSpeedWhole{playSpeed.name, 1};
inline const SettingKey<bool> smartQueue{QStringLiteral("smart_queue"), false};
inline const SettingKey<bool> normalizeVolume{QStringLiteral("normalize_volume"), false};
inline const SettingKey<QString> loudnessCache{QStringLiteral("loudness_cache_v1")};
inline const SettingKey<QString> loudnessRecent{QStringLiteral("loudness_recent_v1")};
inline const SettingKey<bool> eqEnabled{QStringLiteral("eq_enabled")};
inline const SettingKey<QString> eqPreset{QStringLiteral("eq_preset"), QStringLiteral("flat")};
// The ten gains as short decimals (see EqualizerService::gainText).
inline const SettingKey<QStringList> eqGains{QStringLiteral("eq_gains")};

} // namespace PrefKeys

#pragma once

#include <QString>

// Playback, loudness and the equalizer.
namespace PrefKeys {

inline const QString playerVolume = QStringLiteral("player_volume");
inline const QString crossfadeSeconds = QStringLiteral("crossfade_seconds");
inline constexpr int crossfadeSecondsDefault = 0;
inline constexpr int crossfadeSecondsMax = 12;
inline const QString playShuffle = QStringLiteral("play_shuffle");
inline constexpr bool playShuffleDefault = false;
inline const QString playRepeat = QStringLiteral("play_repeat");
inline const QString playSpeed = QStringLiteral("play_speed");
inline const QString smartQueue = QStringLiteral("smart_queue");
inline constexpr bool smartQueueDefault = false;
inline const QString normalizeVolume = QStringLiteral("normalize_volume");
inline constexpr bool normalizeVolumeDefault = false;
inline const QString loudnessCache = QStringLiteral("loudness_cache_v1");
inline const QString loudnessRecent = QStringLiteral("loudness_recent_v1");
inline const QString eqEnabled = QStringLiteral("eq_enabled");
inline const QString eqPreset = QStringLiteral("eq_preset");
inline const QString eqGains = QStringLiteral("eq_gains");

} // namespace PrefKeys

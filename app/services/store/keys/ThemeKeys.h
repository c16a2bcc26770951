/*
 * Declares the appearance keys. Each colour or number that has a default gets it from a named
 * constexpr, so other code can reuse the same value. Colours are stored as qint64 numbers that
 * hold a QRgb. Blur and dim are also given a range from zero to their Max constant.
 */
#pragma once

#include <QColor>
#include <QString>

#include "services/store/SettingKey.h"

// The appearance: accent colour, interface scale, artwork and the backdrop.
namespace PrefKeys {

inline constexpr QRgb accentColorDefault = 0xFF1DB954;
// QRgb is unsigned, so widening it to qint64 keeps the ARGB value as a positive number.
inline const SettingKey<qint64> accentColor{QStringLiteral("accent_color"), accentColorDefault};
inline constexpr double uiScaleDefault = 1.0;
inline const SettingKey<double> uiScale{QStringLiteral("ui_scale"), uiScaleDefault};
inline const SettingKey<bool> showArtwork{QStringLiteral("show_artwork"), true};
inline const SettingKey<qint64> backgroundStyle{QStringLiteral("background_style")};
inline constexpr QRgb bgGradientADefault = 0xFF4335AB;
inline const SettingKey<qint64> bgGradientA{QStringLiteral("bg_gradient_a"), bgGradientADefault};
inline constexpr QRgb bgGradientBDefault = 0xFF0F2027;
inline const SettingKey<qint64> bgGradientB{QStringLiteral("bg_gradient_b"), bgGradientBDefault};
inline const SettingKey<QString> bgImagePath{QStringLiteral("bg_image_path")};
inline constexpr double bgBlurDefault = 24.0;
inline constexpr double bgBlurMax = 40.0;
inline const SettingKey<double> bgBlur{QStringLiteral("bg_blur"), bgBlurDefault, {{0.0, bgBlurMax}}};
inline constexpr double bgDimDefault = 0.45;
inline constexpr double bgDimMax = 0.85;
// The default 0.45 lies inside the range of 0 to 0.85 given here, as blur's 24 lies inside 0 to
// 40.
inline const SettingKey<double> bgDim{QStringLiteral("bg_dim"), bgDimDefault, {{0.0, bgDimMax}}};
// No longer used (a number); removed when found.
inline const SettingKey<double> tileRadius{QStringLiteral("tile_radius")};

} // namespace PrefKeys

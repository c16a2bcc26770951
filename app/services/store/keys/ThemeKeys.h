#pragma once

#include <QColor>
#include <QString>

#include "services/store/SettingKey.h"

// The appearance: accent colour, interface scale, artwork and the backdrop.
namespace PrefKeys {

inline const QString accentColor = QStringLiteral("accent_color");
inline constexpr QRgb accentColorDefault = 0xFF1DB954;
inline const QString uiScale = QStringLiteral("ui_scale");
inline constexpr double uiScaleDefault = 1.0;
inline const SettingKey<bool> showArtwork{QStringLiteral("show_artwork"), true};
inline const QString backgroundStyle = QStringLiteral("background_style");
inline const QString bgGradientA = QStringLiteral("bg_gradient_a");
inline constexpr QRgb bgGradientADefault = 0xFF4335AB;
inline const QString bgGradientB = QStringLiteral("bg_gradient_b");
inline constexpr QRgb bgGradientBDefault = 0xFF0F2027;
inline const QString bgImagePath = QStringLiteral("bg_image_path");
inline const QString bgBlur = QStringLiteral("bg_blur");
inline constexpr double bgBlurDefault = 24.0;
inline const QString bgDim = QStringLiteral("bg_dim");
inline constexpr double bgDimDefault = 0.45;
// No longer used; removed when found.
inline const QString tileRadius = QStringLiteral("tile_radius");

} // namespace PrefKeys

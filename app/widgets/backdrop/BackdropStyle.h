#pragma once

#include <QColor>

#include "widgets/kit/style/Colors.h"

// Colours, sizes and durations of the window backdrop, its blurred images and glass panels.
namespace BackdropStyle {

inline constexpr QRgb base = 0xFF121212;
inline constexpr QRgb amoledBase = 0xFF000000;
inline constexpr QRgb coverFallbackEnd = Colors::nearBlack;
inline constexpr double coverFallbackAccent = 0.35;

inline constexpr double blurReferenceWidth = 1280;
inline constexpr int blurDebounceMs = 120;
inline constexpr int coverFadeMs = 700;
inline constexpr int coverFetchLimitMs = 20000;

inline constexpr QRgb glassAmoled = Colors::glassAmoled;
inline constexpr QRgb glassClassic = Colors::glassClassic;
inline constexpr QRgb glassOther = Colors::glassOther;
inline constexpr double glassBorderOpacity = 0.07;
// Frosting takes the backdrop this many sigmas wider than the panel, so its edges blur from
// real neighbours rather than mirrored ones.
inline constexpr double frostMarginSigmas = 3;

inline constexpr int gradientCycleMs = 24000;
inline constexpr int gradientFadeMs = 900;
inline constexpr int gradientFpsHigh = 30;
inline constexpr int gradientFpsBalanced = 12;
inline constexpr double blobRadius = 0.55;
inline constexpr double blobOpacity = 0.55;
inline constexpr double blobDrawScale = 0.125;
inline constexpr double minLightness = 0.3;
inline constexpr double maxLightness = 0.55;

} // namespace BackdropStyle

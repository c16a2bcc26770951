/*
 * Constants for the window chrome: the title bar and its colour for each background style, the
 * caption buttons, and the edge, corner and grip sizes that the resize widgets use to lay out
 * their zones and lines.
 */
#pragma once

#include <QColor>

#include "widgets/kit/style/Colors.h"

// Sizes, colours and durations of the window chrome (title bar, caption buttons, resize
// zones and grip).
namespace ChromeStyle {

inline constexpr int titleBarHeight = 44;
inline constexpr QRgb barAmoled = Colors::glassAmoled;
inline constexpr QRgb barClassic = Colors::glassClassic;
inline constexpr QRgb barOther = Colors::glassOther;
inline constexpr int barColourMs = 200;

inline constexpr int titleInset = 14;
inline constexpr int titleIconSize = 18;
inline constexpr int titleGap = 8;
inline constexpr int titleTextSize = 13;
inline constexpr double titleLetterSpacing = 0.5;

inline constexpr int buttonWidth = 46;
// Equal to titleBarHeight, so the caption buttons fill the bar's full height.
inline constexpr int buttonHeight = 44;
inline constexpr QRgb closeHover = 0xFFE81123;
inline constexpr double idleIconOpacity = 0.7;
inline constexpr int captionIconSize = 16;
inline constexpr int maximizeIconSize = 14;

inline constexpr int edgeThickness = 5;
// Each corner zone is a square this size; the edge zones run between the corners and are
// edgeThickness deep.
inline constexpr int cornerSize = 10;
inline constexpr int gripSize = 16;
inline constexpr double gripLineOpacity = 0.38;
inline constexpr double gripLineWidth = 1.2;

} // namespace ChromeStyle

/*
 * Constants the command palette reads for its backdrop, size limits, search field, rows and fade;
 * they are fixed at compile time, so a change reaches a file that includes this header only when
 * that file is rebuilt.
 */
#pragma once

#include <QColor>

#include "widgets/kit/style/Colors.h"

// Sizes, colours and durations of the command palette.
namespace PaletteStyle {

inline constexpr QRgb barrier = Colors::black54;
inline constexpr int fadeMs = 120;
inline constexpr int margin = 16;
inline constexpr int maxWidth = 620;
inline constexpr int maxHeight = 460;
inline constexpr double aboveShare = 0.15;
inline constexpr QRgb surface = Colors::surface;
inline constexpr double radius = 16;
inline constexpr int fieldHeight = 56;
inline constexpr int fieldTextSize = 17;
inline constexpr int fieldIconSize = 22;
inline constexpr int rowHeight = 56;
inline constexpr int rowIconSize = 20;
inline constexpr int rowInset = 18;
inline constexpr int rowGap = 14;
inline constexpr int titleSize = 14;
inline constexpr int subtitleSize = 12;
// Like aboveShare and selectedAlpha, this is a value between 0 and 1, not a size or a duration.
inline constexpr double dimOpacity = 0.54;
inline constexpr double selectedAlpha = 0.18;
inline constexpr int emptyHeight = 56;

} // namespace PaletteStyle

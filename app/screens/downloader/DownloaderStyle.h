/*
 * Constants shared by the downloader tab's widgets. Colours are QRgb values in 0xAARRGGBB form,
 * most sizes are in pixels, and progressAnimationMs is in milliseconds.
 */
#pragma once

#include <QColor>

#include "widgets/kit/style/Colors.h"

// Colours and sizes of the downloader tab: its cards, bars, lists and the BETA badge.
namespace DownloaderStyle {

inline constexpr QRgb betaFill = 0xFFFFB020;
inline constexpr int betaPx = 10;

inline constexpr QRgb grey = Colors::grey;
inline constexpr QRgb danger = Colors::red;
inline constexpr QRgb border = Colors::white10;
inline constexpr QRgb track = Colors::white12;
// Cards: a translucent tint of the accent over white, and the three signal colours.
inline constexpr int glassWhiteAlpha = 14;
// Alphas out of 255 that DownloaderCard::fillOf composites into the glass fill: the accent tint
// laid over white.
inline constexpr int glassAccentAlpha = 22;
inline constexpr QRgb orangeFill = 0x2EFF9800;
inline constexpr QRgb orangeBorder = 0x66FF9800;
inline constexpr QRgb orange = 0xFFFFB74D;
inline constexpr QRgb redFill = 0x2EF44336;
inline constexpr QRgb redBorder = 0x66F44336;
inline constexpr QRgb red = 0xFFFF8A80;
inline constexpr QRgb amberFill = 0x24FFC107;
inline constexpr QRgb amberBorder = 0x59FFC107;
inline constexpr QRgb amber = 0xFFFFD54F;
inline constexpr double cardRadius = 16;
inline constexpr int cardPadding = 16;

inline constexpr int pagePadding = 16;
inline constexpr int cardGap = 14;
inline constexpr int titlePx = 20;
inline constexpr int textPx = 14;
inline constexpr int smallPx = 12;
inline constexpr int headerTile = 48;
inline constexpr int wideFrom = 560;
inline constexpr int progressHeight = 8;
// Length of DownloadProgressBar's ease toward a new value.
inline constexpr int progressAnimationMs = 300;
// Height of the usage bar in the today card.
inline constexpr int quotaBarHeight = 6;
inline constexpr int quotaDigitsPx = 36;
// Maximum heights passed to textBox for the failed-names box and the error-log box. Content taller
// than that scrolls.
inline constexpr int failedBoxMax = 200;
inline constexpr int logBoxMax = 260;
inline constexpr int resultsMax = 420;
inline constexpr int thumbnailSide = 48;
inline constexpr double thumbnailRadius = 8;
inline constexpr int stepCircle = 26;

} // namespace DownloaderStyle

#pragma once

#include <QColor>
#include <QString>

#include "widgets/kit/style/Colors.h"

// Colours, sizes and durations of the player's bars, screens, sheets and their small controls.
namespace PlayerStyle {

// The now-playing cover of the bars and the player page, which flies between them.
inline const QString coverTag = QStringLiteral("now-playing-art");

inline constexpr QRgb secondaryText = Colors::white70;
inline constexpr QRgb idleMark = 0x8AFFFFFF; // white at 54 %
inline constexpr QRgb danger = Colors::red;
inline constexpr QRgb divider = Colors::white12;
inline constexpr QRgb hoverFill = Colors::white8;
inline constexpr QRgb deviceDialogFill = 0xFF282828;

// The option buttons: the player screen's and the player bar's idle colour and icon size.
inline constexpr QRgb screenIdleIcon = Colors::white;
inline constexpr int screenIconSize = 23;
inline constexpr QRgb barIdleIcon = Colors::white70;
inline constexpr int barIconSize = 21;

// Sheets.
inline constexpr int sheetPadding = 20;
inline constexpr int sheetTitlePx = 18;
inline constexpr int rowTitlePx = 15;
inline constexpr int rowSubtitlePx = 12;
inline constexpr int rowHeight = 52;
inline constexpr int rowTallHeight = 64;
inline constexpr int denseRowHeight = 44;
inline constexpr int chipSpacing = 8;
inline constexpr int smallGap = 12;
inline constexpr int deviceDialogWidth = 380;
inline constexpr double selectedChipOpacity = 0.30;

// The equalizer panel and the crossfade slider.
inline constexpr int bandAreaHeight = 210;
inline constexpr int bandTrack = 3;
inline constexpr int bandThumbRadius = 6;
inline constexpr double bandsOffOpacity = 0.45;
inline constexpr int crossfadeTextWidth = 56;

} // namespace PlayerStyle

namespace PlayerStyle {

// Icon names of the font that the kit has no constant for.
inline const QString iconMoonOutline = QStringLiteral("nightlight");
inline const QString iconMoonFilled = QStringLiteral("bedtime");
} // namespace PlayerStyle

namespace PlayerStyle {

inline const QString iconFavoriteBorder = QStringLiteral("favorite_border");

// The player bar.
inline constexpr int barHeight = 88;
inline constexpr double barRadius = 18;
inline constexpr double barBlur = 20;
inline constexpr int barInnerH = 14;
inline constexpr int likesFrom = 270;
inline constexpr int barCover = 58;
inline constexpr double barCoverRadius = 10;
inline constexpr double barControlsScale = 0.62;
inline constexpr int timeBox = 42;
inline constexpr int toolWidth = 40;
inline constexpr int volumeSliderMin = 64;
inline constexpr int volumeSliderMax = 110;
inline constexpr int songSwitchMs = 280;
inline constexpr int heartMs = 260;
inline constexpr double dimmedControls = 0.40;
inline constexpr double unmutedVolume = 0.7;

// The now-playing bar and the mini player.
inline constexpr int nowPlayingHeight = 76;
inline constexpr double nowPlayingRadius = 16;
inline constexpr double nowPlayingBlur = 22;
inline constexpr int nowPlayingCover = 46;
inline constexpr int nowPlayingMs = 260;
inline constexpr int nowPlayingVolume = 110;
inline constexpr int miniCover = 72;
inline constexpr QRgb progressTrack = Colors::white12;
inline constexpr QRgb miniProgressTrack = Colors::white10;
inline constexpr QRgb miniBorder = Colors::white12;
inline constexpr QRgb nearBlack = Colors::nearBlack;

} // namespace PlayerStyle

/*
 * Holds the compile-time constants that the navigation shell, its transitions and the side
 * navigation read. Values named Ms are milliseconds, Alpha and Opacity values run from 0 to 1, and
 * Share values are fractions of a page's height.
 */
#pragma once

#include <QColor>

#include "widgets/kit/style/Colors.h"

// Sizes, colours and durations of the navigation shell: side navigation, bottom bar, layout.
namespace NavStyle {

// A window at least this wide counts as wide. PushedPageBar rebuilds its bar when the window
// crosses this width.
inline constexpr int wideFrom = 900;
inline constexpr int sideWidth = 228;
inline constexpr int gap = 8;
inline constexpr int margin = 8;
inline constexpr double contentRadius = 18;
inline constexpr QRgb contentFill = 0x2E000000; // black at alpha 0.18

inline constexpr QRgb selectedLabel = Colors::white;
inline constexpr QRgb unselected = 0xFF8A8A8A;

// Side navigation.
inline constexpr int sidePadding = 12;
inline constexpr int badgeSize = 36;
// SideNav multiplies each accent channel by 1 − 0.45, so the badge gradient ends at 55 % of the
// accent's brightness.
inline constexpr double badgeDarken = 0.45;
inline constexpr int badgeIconSize = 20;
inline constexpr int headerGap = 12;
inline constexpr int headerHeight = 64;
inline constexpr int headerTextSize = 17;
// Absolute spacing in the font's units; a negative value pulls the header letters together.
inline constexpr double headerLetterSpacing = -0.4;
inline constexpr int itemHeight = 44;
inline constexpr int itemSpacing = 4;
inline constexpr double itemRadius = 12;
inline constexpr int itemIconSize = 22;
inline constexpr int itemInset = 12;
inline constexpr int itemIconGap = 14;
inline constexpr double itemLabelSize = 14.5;
// Multiplied by the selection level, so only a fully selected row gets white at alpha 0.09.
inline constexpr double selectedFillAlpha = 0.09;
// These are the values at selection level 0; SideNav blends each one linearly to 1 as the level
// rises.
inline constexpr double idleIconOpacity = 0.6;
inline constexpr double idleLabelOpacity = 0.7;
inline constexpr int itemAnimMs = 200;

// Download progress line under the Downloader item.
inline constexpr int progressHeight = 5;
inline constexpr double progressRadius = 4;
inline constexpr double progressTrackOpacity = 0.12;
// Added to the top of every item below the Downloader item while its progress shows.
inline constexpr int progressRowHeight = 16;
inline constexpr int progressGap = 8;
inline constexpr double progressTextSize = 11.5;
// The length of one pass of the sweeping segment that shows progress with no known fraction; it
// loops.
inline constexpr int progressSweepMs = 1200;

// Bottom bar.
inline constexpr int barHeight = 64;
inline constexpr double barRadius = 22;
inline constexpr double barBlur = 22;
inline constexpr int barIconSize = 24;
inline constexpr int pillPadSelected = 18;
inline constexpr int pillPadIdle = 12;
inline constexpr int pillHeight = 30;
inline constexpr double pillAlpha = 0.22;
inline constexpr double selectedIconScale = 1.08;
inline constexpr double barLabelSize = 11;
inline constexpr int pillMs = 260;

// Tab entrance.
inline constexpr int tabEntranceMs = 260;
// TabEntrance starts its snapshot this share of the page's height low.
inline constexpr double tabSlideShare = 0.02;

// Pushed page transition.
inline constexpr double pageSlideShare = 0.04;
inline constexpr double pageStartScale = 0.985;

} // namespace NavStyle

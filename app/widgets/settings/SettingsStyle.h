#pragma once

#include <QColor>

#include "widgets/kit/controls/ChoiceChip.h"
#include "widgets/kit/controls/ToggleSwitch.h"
#include "widgets/kit/style/Colors.h"

// Colours, sizes and durations of the settings page, its cards and the first-run dialog.
namespace SettingsStyle {

// Page layout.
inline constexpr int wideFrom = 760;
inline constexpr int menuWidth = 290;
inline constexpr int contentMaxWidth = 720;
inline constexpr int cardGap = 12;
inline constexpr int contentBottomSpace = 110;
inline constexpr int pagePadding = 16;
inline constexpr int switchMs = 200;
// The move of a swatch ring or a style tile to its chosen look.
inline constexpr int choiceMs = 180;

// Cards.
inline constexpr double cardRadius = 16;
inline constexpr double tileRadius = 12;
inline constexpr int cardPadding = 16;
inline constexpr int iconBox = 36;
inline constexpr int iconGlyph = 20;
inline constexpr int titlePx = 16;
inline constexpr int textPx = 14;
inline constexpr int smallPx = 12;
inline constexpr int headingPx = 22;

// Text colours.
inline constexpr QRgb titleColor = Colors::white;
inline constexpr QRgb subtitleColor = Colors::white70;
inline constexpr QRgb greyColor = Colors::grey;
inline constexpr QRgb dimColor = Colors::darkGrey;
inline constexpr QRgb warnColor = 0xFFFF9800;
inline constexpr QRgb okColor = 0xFF4CAF50;
inline constexpr QRgb dangerColor = Colors::red;

// Tints (opacity of the accent or of white).
inline constexpr double iconTint = 0.18;
inline constexpr double selectedTint = 0.16;
inline constexpr double activeRowTint = 0.15;
inline constexpr double plainRowWhite = 0.03;
inline constexpr double chipTint = 0.30;
inline constexpr double avatarWhite = 0.10;

// Switches: a full accent track with a white thumb, dimmed when disabled.
inline const ToggleSwitch::Look switchLook{.size = {44, 24},
    .margin = 1,
    .thumbInset = 3,
    .trackOff = 0x3CFFFFFF,
    .thumbOff = 0xFFE0E0E0,
    .trackOnOpacity = 1.0,
    .accentThumb = false,
    .disabledOpacity = 0.38,
    .focusRing = false};

// Choice chips: pill-shaped, the chosen one tinted and outlined with the accent, in bold.
inline const ChoiceChip::Look chipLook{.height = 34,
    .paddingH = 15,
    .radius = 17,
    .pixelSize = 13,
    .weight = 400,
    .selectedWeight = 600,
    .fill = 0x0AFFFFFF,
    .hoverFill = 0x0AFFFFFF,
    .border = 0x1EFFFFFF,
    .hoverBorder = 0x50FFFFFF,
    .selectedOpacity = 0.30,
    .accentBorder = true,
    .checkMark = false};

// The community chat card.
inline constexpr QRgb chatColor = 0xFF5865F2;
inline constexpr double chatShadowOpacity = 0.35;

// The first-run dialog.
inline constexpr int dialogMaxWidth = 500;
inline constexpr int stepMs = 260;
inline constexpr int stepSlidePx = 24;

} // namespace SettingsStyle

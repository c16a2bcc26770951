#pragma once

#include <QColor>

#include "widgets/kit/style/Colors.h"

// Colours, sizes and durations of the kit's text, overlays, message bar and page transitions.
namespace KitStyle {

inline constexpr QRgb titleColor = Colors::white;
inline constexpr QRgb secondaryColor = Colors::grey;
inline constexpr QRgb dimmedColor = Colors::darkGrey;
inline constexpr QRgb dangerColor = Colors::red;
inline constexpr QRgb hoverFill = Colors::white8;

inline constexpr QRgb barrier = Colors::black54;

inline constexpr QRgb sheetFill = Colors::surface;
inline constexpr double sheetTopRadius = 24;
inline constexpr int sheetMaxWidth = 640;
inline constexpr double sheetMaxHeightShare = 0.9;
inline constexpr int sheetHandleWidth = 36;
inline constexpr int sheetHandleHeight = 4;
inline constexpr int sheetHandleArea = 24;
inline constexpr QRgb sheetHandle = 0x61FFFFFF;
inline constexpr int sheetDragDismissPx = 80;

inline constexpr QRgb dialogFill = 0xFF242424;
inline constexpr double dialogRadius = 22;
inline constexpr int dialogMargin = 24;
inline constexpr int dialogMaxWidth = 560;
inline constexpr int dialogMinWidth = 360;
// A dialog's content.
inline constexpr int dialogPadding = 24;
inline constexpr int dialogTitlePx = 20;
inline constexpr int dialogWidth = 400;

inline constexpr QRgb messageFill = 0xFF2E2E2E;
inline constexpr double messageRadius = 14;
inline constexpr int messageMaxWidth = 560;
inline constexpr int messageMargin = 24;
inline constexpr int messagePaddingH = 18;
inline constexpr int messagePaddingV = 12;
inline constexpr int messageShowMs = 4000;

inline constexpr double cardBorderOpacity = 0.10;
inline constexpr double cardRadius = 16;

// A page: the side inset its rows and top bar line up with, and the title in its top bar.
inline constexpr int pageInsetH = 16;
inline constexpr int pageTitlePx = 22;

inline constexpr int overlayInMs = 200;
inline constexpr int pageTransitionMs = 260;
inline constexpr double pageSlideShare = 0.08;

} // namespace KitStyle

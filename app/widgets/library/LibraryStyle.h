#pragma once

#include <QColor>
#include <QString>

#include "widgets/kit/style/KitStyle.h"

// Colours, sizes and durations of the library's rows, sheets, dialogs and pages; the text
// colours and dialog sizes they share with every screen are the kit's (KitStyle).
namespace LibraryStyle {

inline constexpr QRgb darkTile = 0xFF2A2A2A;
inline constexpr QRgb darkTileEnd = 0xFF151515;
inline constexpr double selectedOpacity = 0.12;
inline constexpr double checkOverlayOpacity = 0.75;
inline constexpr double playingOverlayOpacity = 0.54;

// Rows.
inline constexpr int rowHeight = 64;
inline constexpr int rowPaddingH = KitStyle::pageInsetH;
inline constexpr int coverSide = 48;
inline constexpr double coverRadius = 8;
inline constexpr int coverGap = 14;
inline constexpr int titlePx = 15;
inline constexpr int subtitlePx = 13;
inline constexpr int trailingButton = 40;
inline constexpr int trailingGlyph = 22;
inline constexpr int spinnerSide = 22;
inline constexpr int longPressMs = 500;

// The row menu.
inline constexpr int menuEntryHeight = 48;
inline constexpr int menuIcon = 20;
inline constexpr int menuGap = 12;
inline constexpr int rowMessageMs = 2000;

// Sheets and dialogs.
inline constexpr double sheetHeightShare = 0.6;
inline constexpr int sheetRowHeight = 56;
inline constexpr int previewSide = 44;

// Pages.
inline constexpr int pageTitlePx = KitStyle::pageTitlePx;
inline constexpr int headerCover = 140;
inline constexpr double albumCoverRadius = 14;
inline constexpr int playlistCover = 132;
inline constexpr int playlistCoverDecode = 300;
inline constexpr int pickerCover = 44;
inline constexpr int albumTileMaxWidth = 180;
inline constexpr double albumTileAspect = 0.74;
inline constexpr int rowFadeMs = 260;
inline constexpr int rowFadeStepMs = 45;
inline constexpr int rowFadeMaxSteps = 10;
inline constexpr int rowRisePx = 14;
inline constexpr int pickBarMs = 220;

// Icon names of the font that the kit has no constant for.
inline const QString iconSelectAll = QStringLiteral("select_all");
inline const QString iconDeselect = QStringLiteral("deselect");
inline const QString iconChecklist = QStringLiteral("checklist");
inline const QString iconCheckBox = QStringLiteral("check_box");
inline const QString iconCheckBoxBlank = QStringLiteral("check_box_outline_blank");
inline const QString iconExport = QStringLiteral("ios_share");
inline const QString iconHideImage = QStringLiteral("hide_image");

} // namespace LibraryStyle

#pragma once

#include <QColor>
#include <QString>

#include "widgets/kit/style/Colors.h"

// Colours, sizes and icon names of the account pages, dialogs and the feedback dialog.
namespace AccountStyle {

inline constexpr QRgb greyText = Colors::grey;
inline constexpr QRgb bodyText = 0xFFCCCCCC;
inline constexpr QRgb dangerColor = Colors::red;
inline constexpr QRgb warningColor = 0xFFFFA726;
inline constexpr QRgb dividerColor = Colors::white12;

// The sign-in card's column and the details page's layouts.
inline constexpr int authColumnMax = 460;
inline constexpr int wideBreakpoint = 900;
inline constexpr int wideContentMax = 1100;
inline constexpr int narrowContentMax = 640;
inline constexpr int pageMargin = 20;
inline constexpr int cardPadding = 20;
inline constexpr int cardGap = 16;
inline constexpr double cardRadius = 18;

inline constexpr int titlePx = 22;
inline constexpr int cardTitlePx = 16;
inline constexpr int bodyPx = 14;
inline constexpr int smallPx = 12;
inline constexpr int codePx = 28;
inline constexpr int codeSpacing = 10;
inline constexpr int codeLength = 6;

inline constexpr int avatarSide = 72;
inline constexpr int actionRowHeight = 48;
inline constexpr int actionIcon = 22;
inline constexpr int spinnerSide = 20;

// Feedback dialog.
inline constexpr int feedbackWidth = 440;
inline constexpr int feedbackMessageMax = 3800;
inline constexpr int feedbackMessageMin = 10;
inline constexpr int feedbackNameMin = 2;

// Icon names of the font that the kit has no constant for.
inline const QString iconPhone = QStringLiteral("smartphone");
inline const QString iconDevice = QStringLiteral("devices_other");
inline const QString iconPrivacy = QStringLiteral("privacy_tip");
inline const QString iconForum = QStringLiteral("forum");
inline const QString iconSecurity = QStringLiteral("security");
inline const QString iconPublic = QStringLiteral("public");
inline const QString iconSupport = QStringLiteral("support_agent");

// The password mask: the bullet, U+2022.
inline constexpr int passwordMask = 8226;

} // namespace AccountStyle

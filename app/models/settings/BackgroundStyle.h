#pragma once

#include <QString>
#include <optional>

// The style of the window's backdrop, stored by its position.
enum class BackgroundStyle { classic, amoled, gradient, customGradient, image, cover, atmosphere };

inline constexpr int backgroundStyleCount = 7;

int backgroundStylePosition(BackgroundStyle style);
// The member at a stored position, or none outside 0 to 6.
std::optional<BackgroundStyle> backgroundStyleAt(qint64 position);
// The member's name ("customGradient").
QString backgroundStyleName(BackgroundStyle style);
// "BackgroundStyle." and the member's name.
QString backgroundStyleText(BackgroundStyle style);
// The stem of its text key: the settings show the text of "bg_" + stem.
QString backgroundStyleKeyStem(BackgroundStyle style);
// The built-in Turkish name (data, not looked up).
QString backgroundStyleTurkishName(BackgroundStyle style);

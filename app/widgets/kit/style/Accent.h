#pragma once

#include <QColor>
#include <cmath>

class QObject;

namespace Kit {

// The accent colour of the nearest theme scope (the default accent without one).
QColor accent(const QObject* context);

// Text on an accent-filled control: black on a light accent, else white.
inline QColor onAccent(const QColor& accent)
{
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const double luminance =
        0.2126 * channel(accent.redF()) + 0.7152 * channel(accent.greenF()) + 0.0722 * channel(accent.blueF());
    return luminance > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
}

} // namespace Kit

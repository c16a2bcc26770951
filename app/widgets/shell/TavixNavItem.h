#pragma once

#include <QColor>
#include <QString>

#include "widgets/shell/NavStyle.h"

// One destination of the navigation: its icons and its label.
struct TavixNavItem {
    QString icon;
    QString selectedIcon;
    QString label;
};

// The three colours of the navigation.
struct TavixNavTheme {
    QColor selected = QColor::fromRgba(NavStyle::selectedLabel);
    QColor unselected = QColor::fromRgba(NavStyle::unselected);
    QColor accent;

    static TavixNavTheme fromAccent(const QColor& accent)
    {
        TavixNavTheme theme;
        theme.accent = accent;
        return theme;
    }
};

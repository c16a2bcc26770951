#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

class QWidget;
class ThemeController;

// The application's dark theme, derived from the accent colour. It is set on the root view
// (palette and style sheet), never on the application: the host's window shares it.
class RootTheme {
public:
    // Black on a light accent (relative luminance above 0.5), white otherwise.
    static QColor onAccent(const QColor& accent);
    static double luminance(const QColor& color);
    static QPalette palette(const QColor& accent);
    static QString styleSheet(const QColor& accent);
    static void apply(QWidget* root, const ThemeController* theme);
};

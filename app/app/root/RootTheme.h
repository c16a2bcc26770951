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
    static inline const QColor defaultAccent = QColor(0x1D, 0xB9, 0x54);
    static QColor accentOf(const ThemeController* theme);
    static void apply(QWidget* root, const QColor& accent);
    // The palette alone: cheap enough for every frame of a blend (the style sheet re-polishes
    // every widget below).
    static void applyPalette(QWidget* root, const QColor& accent);
};

/*
 * Builds the application's dark palette and style sheet from one accent colour and sets them on a
 * widget. The luminance of the accent picks black or white for text drawn over it, and that choice
 * feeds both the palette and the style sheet. apply sets the style sheet and then the palette, so
 * the palette survives the re-polish; applyPalette changes only the palette. accentOf gives the
 * colour to start from, with a fixed default when there is no theme controller.
 */
#include "app/root/RootTheme.h"

#include <QWidget>
#include <cmath>

#include "services/theme/ThemeController.h"

namespace {

// A negative alpha keeps the colour's own alpha. For QColor(29,185,84) this gives
// "rgba(29,185,84,1.000)", and with alpha 0.5 it gives "rgba(29,185,84,0.500)".
QString rgba(QColor c, double alpha = -1)
{
    if (alpha >= 0)
        c.setAlphaF(alpha);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
}

} // namespace

double RootTheme::luminance(const QColor& color)
{
    // Each channel is linearised from its 0–1 value: small values are divided, larger ones go
    // through the power curve.
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    // The weighted sum runs from 0 for black to 1 for white. For the default accent
    // (0x1D,0xB9,0x54) it comes to about 0.356, almost all of it from green.
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

QColor RootTheme::onAccent(const QColor& accent)
{
    // Pure white (1.0) gets black text; the default accent (about 0.356) gets white.
    return luminance(accent) > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
}

QPalette RootTheme::palette(const QColor& accent)
{
    // Every colour is fixed except Highlight, HighlightedText and Link, which follow the accent.
    QPalette p;
    const QColor surface(0x1C, 0x1C, 0x1C);
    p.setColor(QPalette::Window, QColor(0x18, 0x18, 0x18));
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, surface);
    p.setColor(QPalette::AlternateBase, QColor(0x24, 0x24, 0x24));
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Button, surface);
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, onAccent(accent));
    p.setColor(QPalette::ToolTipBase, QColor(0x28, 0x28, 0x28));
    p.setColor(QPalette::ToolTipText, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 110));
    p.setColor(QPalette::Link, accent);
    // Disabled texts are white at alpha 90 of 255, dimmer than placeholders at 110.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(255, 255, 255, 90));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(255, 255, 255, 90));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(255, 255, 255, 90));
    return p;
}

QString RootTheme::styleSheet(const QColor& accent)
{
    // The accent fills every %1 marker in the sheet: selection colour, focus border and slider
    // fill and handle.
    const QString a = rgba(accent);
    const QString on = rgba(onAccent(accent));
    return QStringLiteral(
        "QLineEdit, QTextEdit, QPlainTextEdit, QAbstractSpinBox {"
        " background: rgba(255,255,255,0.04); border: 1px solid rgba(255,255,255,0.12);"
        " border-radius: 12px; padding: 8px 12px; color: white; selection-background-color: %1; }"
        "QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QAbstractSpinBox:focus { border: 1.6px solid %1; }"
        "QMenu { background: #282828; border-radius: 14px; padding: 6px; color: white; }"
        "QMenu::item { padding: 8px 16px; border-radius: 8px; }"
        "QMenu::item:selected { background: rgba(255,255,255,0.08); }"
        "QScrollBar:vertical { background: transparent; width: 6px; margin: 0; }"
        "QScrollBar::handle:vertical { background: rgba(255,255,255,0.25); border-radius: 3px; min-height: 24px; }"
        "QScrollBar:horizontal { background: transparent; height: 6px; margin: 0; }"
        "QScrollBar::handle:horizontal { background: rgba(255,255,255,0.25); border-radius: 3px; min-width: 24px; }"
        "QScrollBar::add-line, QScrollBar::sub-line, QScrollBar::add-page, QScrollBar::sub-page { background: none; "
        "border: none; width: 0; height: 0; }"
        "QSlider::groove:horizontal { height: 4px; background: rgba(255,255,255,0.24); border-radius: 2px; }"
        "QSlider::sub-page:horizontal { background: %1; border-radius: 2px; }"
        "QSlider::handle:horizontal { background: %1; width: 14px; height: 14px; margin: -5px 0; border-radius: 7px; }"
        "QPushButton { border-radius: 12px; padding: 8px 16px; }"
        "QToolTip { background: #282828; color: white; border: none; }")
        .arg(a)
        .replace(QStringLiteral("%2"), on);
}

QColor RootTheme::accentOf(const ThemeController* theme)
{
    // With no controller, the default accent is used.
    return theme ? theme->accentColor() : defaultAccent;
}

void RootTheme::apply(QWidget* root, const QColor& accent)
{
    // The style sheet first: re-polishing restores the palette the widget had before it.
    root->setStyleSheet(styleSheet(accent));
    // Setting the style sheet re-polishes the widget, so a palette set before it would be lost.
    root->setPalette(palette(accent));
}

void RootTheme::applyPalette(QWidget* root, const QColor& accent)
{
    // Unlike apply, the style sheet from the last settled colour stays as it is.
    root->setPalette(palette(accent));
}

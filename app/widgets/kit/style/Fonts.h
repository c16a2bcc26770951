#pragma once

#include <QFont>
#include <QString>

class QWidget;

// Interface text is Noto Sans. Debian ships its Regular and Bold faces only, so a weight asks
// for the nearest real face (500 is Regular, 600 and up Bold) instead of letting the font
// matcher pick Bold for 500 or synthesise a face.
class Fonts {
public:
    static inline const QString family = QStringLiteral("Noto Sans");
    // Monospace text (logs): a face every platform has, shipped on Windows, which has none
    // named "monospace".
    static inline const QString monoFamily = QStringLiteral("DejaVu Sans Mono");

    // The face to use for a CSS-style weight (100..900).
    static QFont::Weight face(int weight);
    // Noto Sans at `pixelSize` times the text scale, in the face for `weight`.
    static QFont text(double pixelSize, int weight = 400);
    // The monospace face at `pixelSize` times the text scale.
    static QFont mono(double pixelSize);
    // The same without the text scale (the window's title bar).
    static QFont unscaled(double pixelSize, int weight = 400);
    // The user's interface scale for page text (1 until the root view sets it).
    static void setTextScale(double scale);
    static double textScale();
    // Moves the fonts that widgets under `top` (and `top` itself) set for themselves from the
    // scale `from` to `to`, so text set at construction follows a new interface scale. The
    // unrounded size is kept on the widget, so scaling back and forth never drifts.
    static void rescaleSetFonts(QWidget* top, double from, double to);
    // Makes Noto Sans the application's font (keeps its size).
    static void applyDefault();
};

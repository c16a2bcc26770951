/*
 * Builds the kit's fonts: weights snap to Normal or Bold, and text() and mono() multiply pixel
 * sizes by one process-wide text scale. rescaleSetFonts() moves fonts that widgets set for
 * themselves to a new scale, keeping each widget's unscaled size in a property.
 */
#include "widgets/kit/style/Fonts.h"

#include <QApplication>
#include <QWidget>

QFont::Weight Fonts::face(int weight)
{
    // 500 maps to Normal, and 600 and above to Bold.
    return weight >= 600 ? QFont::Bold : QFont::Normal;
}

namespace {

// Process-wide like the application font it scales: text is made anywhere, with no view to ask.
double g_textScale = 1.0;

} // namespace

void Fonts::setTextScale(double scale)
{
    // A zero or negative scale resets to 1.
    g_textScale = scale > 0 ? scale : 1.0;
}

double Fonts::textScale()
{
    return g_textScale;
}

QFont Fonts::text(double pixelSize, int weight)
{
    return unscaled(pixelSize * g_textScale, weight);
}

QFont Fonts::mono(double pixelSize)
{
    QFont font(monoFamily);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(qMax(1, qRound(pixelSize * g_textScale)));
    return font;
}

QFont Fonts::unscaled(double pixelSize, int weight)
{
    QFont font(family);
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setWeight(face(weight));
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

namespace {

const char* const basePixelSize = "tavixTextBasePx";

void rescaleOne(QWidget* widget, double from, double to)
{
    // Widgets without their own font inherit it and are left alone.
    if (!widget->testAttribute(Qt::WA_SetFont))
        return;
    QFont font = widget->font();
    // Fonts sized in points have no pixel size and are skipped.
    if (font.pixelSize() <= 0)
        return;
    const QVariant stored = widget->property(basePixelSize);
    // The first rescale derives the base size from the current scale: 18 px at 1.5 gives 12, and
    // moving to 2 then sets 24. Later calls reuse the stored 12 and ignore `from`.
    const double base = stored.isValid() ? stored.toDouble() : font.pixelSize() / from;
    widget->setProperty(basePixelSize, base);
    font.setPixelSize(qMax(1, qRound(base * to)));
    widget->setFont(font);
}

} // namespace

void Fonts::rescaleSetFonts(QWidget* top, double from, double to)
{
    if (!top || from <= 0 || to <= 0 || from == to)
        return;
    rescaleOne(top, from, to);
    for (QWidget* widget : top->findChildren<QWidget*>())
        rescaleOne(widget, from, to);
}

void Fonts::applyDefault()
{
    QFont font = QApplication::font();
    font.setFamily(family);
    font.setWeight(QFont::Normal);
    QApplication::setFont(font);
}

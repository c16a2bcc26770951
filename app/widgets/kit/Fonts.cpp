/*
 * Builds text fonts from one family, with pixel sizes multiplied by a process-wide text scale and
 * weights reduced to two faces.
 */
#include "widgets/kit/Fonts.h"

#include <QApplication>

QFont::Weight Fonts::face(int weight)
{
    // 500 draws Normal, 600 and up Bold.
    return weight >= 600 ? QFont::Bold : QFont::Normal;
}

namespace {

double g_textScale = 1.0;

} // namespace

void Fonts::setTextScale(double scale)
{
    // Zero or negative scales fall back to 1.0.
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

QFont Fonts::unscaled(double pixelSize, int weight)
{
    QFont font(family);
    // Rounded and kept at least one pixel: 0.4 becomes 1.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setWeight(face(weight));
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

void Fonts::applyDefault()
{
    QFont font = QApplication::font();
    font.setFamily(family);
    font.setWeight(QFont::Normal);
    QApplication::setFont(font);
}

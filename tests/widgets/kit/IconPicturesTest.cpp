#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "support/ImageDifference.h"
#include "widgets/kit/style/Icons.h"

namespace {

struct Case {
    const char* what;
    QString name;
    QRectF rect;
    QColor color;
    double ratio;
    Qt::LayoutDirection direction;
    double opacity;
    double scale;
};

QImage canvas(double ratio)
{
    QImage image(QSize(64, 64) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(0x12, 0x30, 0x40));
    return image;
}

void prepare(QPainter& painter, const Case& c)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setLayoutDirection(c.direction);
    painter.setOpacity(c.opacity);
    painter.translate(c.rect.center());
    painter.scale(c.scale, c.scale);
    painter.translate(-c.rect.center());
}

// The glyph as text straight onto the canvas: what an icon looked like before it had pictures.
QImage asText(const Case& c)
{
    QImage image = canvas(c.ratio);
    QPainter painter(&image);
    prepare(painter, c);
    if (c.direction == Qt::RightToLeft && Icons::mirrorsInRightToLeft(c.name)) {
        painter.translate(c.rect.center().x() * 2, 0);
        painter.scale(-1, 1);
    }
    painter.setFont(Icons::font(qMin(c.rect.width(), c.rect.height())));
    painter.setPen(c.color);
    painter.setLayoutDirection(Qt::LeftToRight);
    painter.drawText(c.rect, Qt::AlignCenter, c.name);
    return image;
}

QImage asIcon(const Case& c)
{
    QImage image = canvas(c.ratio);
    QPainter painter(&image);
    prepare(painter, c);
    Icons::paint(painter, c.rect, c.name, c.color);
    return image;
}

} // namespace

// Icons are drawn from pictures kept per glyph, size, colour, place within a pixel and pixel
// ratio: the second drawing comes from the picture and must look as the text did.
TEST(IconPictures, LookAsTheGlyphDrawnAsText)
{
    const QColor translucent(0x1D, 0xB9, 0x54, 0x99);
    const Case cases[] = {
        {"24 px", Icons::playArrow, {8, 8, 24, 24}, Qt::white, 1, Qt::LeftToRight, 1, 1},
        {"another glyph, same size", Icons::pause, {8, 8, 24, 24}, Qt::white, 1, Qt::LeftToRight, 1, 1},
        {"another colour", Icons::playArrow, {8, 8, 24, 24}, translucent, 1, Qt::LeftToRight, 1, 1},
        {"another size", Icons::playArrow, {8, 8, 18, 18}, Qt::white, 1, Qt::LeftToRight, 1, 1},
        {"not square", Icons::favorite, {4, 10, 40, 28}, Qt::white, 1, Qt::LeftToRight, 1, 1},
        {"half a pixel off", Icons::favorite, {8.5, 7.5, 24, 24}, Qt::white, 1, Qt::LeftToRight, 1, 1},
        {"a quarter off, fractional size", Icons::queueMusic, {8.25, 8.75, 22.5, 22.5}, Qt::white, 1, Qt::LeftToRight,
            1, 1},
        {"pixel ratio 2", Icons::playArrow, {8, 8, 24, 24}, Qt::white, 2, Qt::LeftToRight, 1, 1},
        {"pixel ratio 1.5, half off", Icons::lyrics, {8.5, 8, 24, 24}, Qt::white, 1.5, Qt::LeftToRight, 1, 1},
        {"mirrored in Arabic", Icons::arrowBack, {8, 8, 24, 24}, Qt::white, 1, Qt::RightToLeft, 1, 1},
        {"media keep their way in Arabic", Icons::skipNext, {8, 8, 24, 24}, Qt::white, 1, Qt::RightToLeft, 1, 1},
        {"disabled", Icons::shuffle, {8, 8, 24, 24}, Qt::white, 1, Qt::LeftToRight, 0.38, 1},
        {"growing in", Icons::pause, {8, 8, 24, 24}, Qt::white, 1, Qt::LeftToRight, 1, 0.6},
    };
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases)
            EXPECT_LE(largestDifference(asIcon(c), asText(c)), 2) << c.what << " (round " << round << ")";
    }
}

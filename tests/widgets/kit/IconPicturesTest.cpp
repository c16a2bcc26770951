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

namespace {

// The glyph as text onto a clear canvas of `side` device pixels, at `origin` within it.
QImage textOnClear(const QString& name, double side, QPointF origin, double ratio, bool mirrored = false)
{
    QImage image(QSize(int(side * ratio) + 8, int(side * ratio) + 8), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (mirrored) {
        painter.translate((origin.x() + side / 2) * 2, 0);
        painter.scale(-1, 1);
    }
    painter.setFont(Icons::font(side));
    painter.setPen(Qt::white);
    painter.drawText(QRectF(origin, QSizeF(side, side)), Qt::AlignCenter, name);
    return image;
}

QImage iconOnClear(const QString& name, double side, QPointF origin, double ratio, bool mirrored = false)
{
    QImage image(QSize(int(side * ratio) + 8, int(side * ratio) + 8), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setLayoutDirection(mirrored ? Qt::RightToLeft : Qt::LeftToRight);
    Icons::paint(painter, QRectF(origin, QSizeF(side, side)), name, Qt::white);
    return image;
}

} // namespace

// At pixel ratio 1 a picture is drawn from the icon face resized to its size rather than from a
// font of that size: every glyph, at every size and place within a pixel, comes out as the text
// would, pixel for pixel.
TEST(IconPictures, EveryGlyphAtEverySizeIsTheTextExactly)
{
    const double sides[] = {12, 14, 16, 17.5, 18, 20, 21, 22, 24, 25, 26, 28, 32, 36, 40, 48, 56, 64, 96};
    for (const QString& name : Icons::all()) {
        for (double side : sides) {
            EXPECT_EQ(largestDifference(iconOnClear(name, side, {2, 2}, 1), textOnClear(name, side, {2, 2}, 1),
                          AlphaChannel::compared),
                0)
                << qPrintable(name) << " " << side;
        }
    }
    const QPointF places[] = {{2.5, 2}, {2.25, 2.75}, {2.75, 2.5}};
    for (const QString& name : {Icons::playArrow, Icons::favorite, Icons::queueMusic, Icons::home}) {
        for (const QPointF& place : places) {
            for (double side : {16.0, 22.5, 56.0}) {
                EXPECT_EQ(largestDifference(iconOnClear(name, side, place, 1), textOnClear(name, side, place, 1),
                              AlphaChannel::compared),
                    0)
                    << qPrintable(name) << " " << side << " at " << place.x() << "," << place.y();
            }
        }
    }
    // Mirrored in a right-to-left language.
    for (double side : {18.0, 24.0, 40.0}) {
        EXPECT_EQ(largestDifference(iconOnClear(Icons::arrowBack, side, {2.5, 2}, 1, true),
                      textOnClear(Icons::arrowBack, side, {2.5, 2}, 1, true), AlphaChannel::compared),
            0)
            << "mirrored " << side;
    }
    // A word the font does not know is still drawn as the word.
    EXPECT_EQ(largestDifference(iconOnClear(QStringLiteral("no such icon"), 24, {2, 2}, 1),
                  textOnClear(QStringLiteral("no such icon"), 24, {2, 2}, 1), AlphaChannel::compared),
        0);
}

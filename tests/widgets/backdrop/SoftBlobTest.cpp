#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <gtest/gtest.h>

#include "support/ImageDifference.h"
#include "widgets/backdrop/SoftBlob.h"

namespace {

QImage ground(QSize size, QImage::Format format)
{
    QImage image(size, format);
    if (format == QImage::Format_RGB32) {
        // A ramp under the blob: the blend shows at every level of what lies below.
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, qRgb(x * 255 / size.width(), y * 255 / size.height(), 90));
        }
    } else {
        image.fill(Qt::transparent);
    }
    return image;
}

// The blob as the painter draws it: a radial gradient from the colour to the same colour clear.
void paintedBlob(QImage& image, QPointF centre, double radius, const QColor& colour)
{
    QPainter painter(&image);
    QRadialGradient gradient(centre, radius);
    QColor outer = colour;
    outer.setAlphaF(0);
    gradient.setColorAt(0, colour);
    gradient.setColorAt(1, outer);
    painter.fillRect(image.rect(), gradient);
}

} // namespace

// The moving washes draw their blobs themselves; they must be the painter's radial gradients.
TEST(SoftBlob, IsThePaintersRadialGradientWithinARoundingStep)
{
    const struct {
        QSize size;
        QPointF centre;
        double radius;
        QColor colour;
        QImage::Format format;
    } cases[] = {
        {{160, 95}, {40.3, 28.6}, 88, QColor(200, 60, 40, 140), QImage::Format_RGB32},    // a wash frame
        {{160, 95}, {150.9, 80.2}, 88, QColor(30, 90, 200, 140), QImage::Format_RGB32},   // leaving the frame
        {{160, 100}, {80, 50}, 88, QColor(120, 200, 90, 7), QImage::Format_RGB32},        // fading in
        {{161, 101}, {-30.5, 120}, 60, QColor(255, 255, 255, 255), QImage::Format_RGB32}, // centre outside
        {{33, 9}, {16.5, 4.5}, 5, QColor(250, 20, 150, 200), QImage::Format_RGB32},       // narrower than a vector
        {{160, 100}, {70.2, 40.7}, 88, QColor(200, 60, 40, 140), QImage::Format_ARGB32_Premultiplied}, // clear ground
    };
    for (const auto& c : cases) {
        QImage ours = ground(c.size, c.format);
        QImage painted = ours;
        SoftBlob::paint(ours, c.centre, c.radius, c.colour);
        paintedBlob(painted, c.centre, c.radius, c.colour);
        EXPECT_LE(largestDifference(ours, painted, AlphaChannel::compared), 2)
            << c.size.width() << "x" << c.size.height() << " at " << c.centre.x() << "," << c.centre.y();
        EXPECT_EQ(ours.format(), c.format);
    }
}

// Nothing is drawn where the blob cannot be: a clear colour, no radius, a picture of another kind.
TEST(SoftBlob, LeavesThePictureAsItIsWhenThereIsNothingToDraw)
{
    QImage image = ground({40, 30}, QImage::Format_RGB32);
    const QImage before = image;
    SoftBlob::paint(image, {20, 15}, 30, QColor(200, 60, 40, 0));
    SoftBlob::paint(image, {20, 15}, 0, QColor(200, 60, 40, 140));
    SoftBlob::paint(image, {500, 15}, 30, QColor(200, 60, 40, 140));
    EXPECT_EQ(image, before);
}

#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <gtest/gtest.h>

#include "support/ImageDifference.h"
#include "widgets/backdrop/SmoothUpscale.h"

namespace {

QImage source(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0x20, 0x30, 0x40));
    QPainter painter(&image);
    QRadialGradient gradient(QPointF(size.width() * 0.3, size.height() * 0.4), std::max(size.width(), size.height()) * 0.6);
    gradient.setColorAt(0, QColor(240, 60, 90));
    gradient.setColorAt(1, QColor(20, 200, 120));
    painter.fillRect(image.rect(), gradient);
    // A hard edge: the mapping of pixel centres shows there first.
    painter.fillRect(QRect(0, 0, size.width() / 2, std::max(1, size.height() / 4)), Qt::white);
    return image;
}

} // namespace

// The moving backdrops enlarge their small frame themselves; it must be the picture the
// painter's smooth transform made of it.
TEST(SmoothUpscale, EnlargesAsThePaintersSmoothTransform)
{
    const struct {
        QSize from;
        QSize to;
    } cases[] = {
        {{160, 100}, {1280, 800}}, // an eighth
        {{160, 100}, {1275, 797}}, // a window not a multiple of eight
        {{97, 61}, {759, 480}},
        {{320, 200}, {320, 200}}, // the same size
        {{1, 40}, {64, 300}}, // one column
        {{40, 1}, {300, 64}}, // one row
    };
    SmoothUpscale upscale;
    for (const auto& c : cases) {
        const QImage small = source(c.from);
        QImage expected(c.to, QImage::Format_RGB32);
        {
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRectF(QPointF(0, 0), QSizeF(c.to)), small);
        }
        QImage made(c.to, QImage::Format_RGB32);
        made.fill(Qt::black);
        upscale.into(small, made);
        EXPECT_LE(largestDifference(made, expected, AlphaChannel::compared), 2) << c.from.width() << "x" << c.from.height() << " to "
                                                        << c.to.width() << "x" << c.to.height();
    }
}

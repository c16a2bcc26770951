/*
 * Checks the visualizer painter's geometry and output. The gap between bars is 3 px, and widths
 * shrink to zero when the gaps alone fill the space. Bar heights clamp to between 2 px and the
 * full height, and NaN or negative values get the 2 px floor. Painting fills the bars in the
 * colour with a vertical fade and leaves the gaps transparent. A repaint is needed only when the
 * values or the colour change.
 */
#include <QImage>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>

#include "widgets/player/visualizer/VisualizerPainter.h"

TEST(VisualizerPainter, BarsAndWidths)
{
    // 31 gaps of 3 px leave 307 px for 32 bars: 307 / 32 = 9.59375.
    EXPECT_DOUBLE_EQ(VisualizerPainter::barWidth(400, 32), 9.59375);
    EXPECT_DOUBLE_EQ(VisualizerPainter::barWidth(400, 1), 400);
    EXPECT_DOUBLE_EQ(VisualizerPainter::barWidth(400, 0), 0);
    EXPECT_DOUBLE_EQ(VisualizerPainter::barWidth(10, 5), 0); // the gaps alone need 12 px

    const VisualizerPainter painter({0.0, 0.5, 1.5, -1.0, std::nan("")}, Qt::green);
    const QList<QRectF> bars = painter.bars(QSizeF(100, 36));
    ASSERT_EQ(bars.size(), 5);
    const double w = (100 - 12) / 5.0;
    // A zero value still draws the 2 px minimum, anchored at the bottom (36 - 2 = 34).
    EXPECT_EQ(bars[0], QRectF(0, 34, w, 2));
    EXPECT_EQ(bars[1], QRectF(w + 3, 18, w, 18));
    EXPECT_EQ(bars[2], QRectF(2 * (w + 3), 0, w, 36));
    EXPECT_EQ(bars[3].height(), 2);
    EXPECT_EQ(bars[4].height(), 2);
    // An area shorter than the 2 px minimum bar yields no bars at all.
    EXPECT_TRUE(painter.bars(QSizeF(100, 1.5)).isEmpty());
    EXPECT_TRUE(VisualizerPainter({}, Qt::green).bars(QSizeF(100, 36)).isEmpty());

    // The bar is painted in the colour, the gap left clear.
    QImage image(100, 36, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    VisualizerPainter({1.0, 1.0}, QColor(0, 255, 0)).paint(p, QSizeF(100, 36));
    p.end();
    EXPECT_GT(qGreen(image.pixel(20, 34)), 200);
    // Two bars of (100 - 3) / 2 = 48.5 px leave x = 48.5 to 51.5 as the gap, so x = 50 stays
    // empty.
    EXPECT_EQ(qAlpha(image.pixel(50, 20)), 0);
    // Alpha is stronger at the foot of the bar than at its top, so the bar fades upward.
    EXPECT_GT(qAlpha(image.pixel(20, 34)), qAlpha(image.pixel(20, 1)));

    EXPECT_FALSE(VisualizerPainter({0.5}, Qt::red).shouldRepaint(VisualizerPainter({0.5}, Qt::red)));
    EXPECT_TRUE(VisualizerPainter({0.5}, Qt::red).shouldRepaint(VisualizerPainter({0.6}, Qt::red)));
    EXPECT_TRUE(VisualizerPainter({0.5}, Qt::red).shouldRepaint(VisualizerPainter({0.5}, Qt::blue)));
}

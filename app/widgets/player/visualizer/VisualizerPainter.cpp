#include "widgets/player/visualizer/VisualizerPainter.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

// One picture per bar size in device pixels, drawn as a bar is (a rounded rectangle filled with
// the part of the whole height's gradient it stands in), so a frame of the bars is a row of
// copies: an antialiased path of 32 rounded bars costs some 40 times more, at every tick. Keyed
// on what the pictures depend on besides their size: the colour, the whole height, the pixel ratio.
class BarPictures {
public:
    const QImage& bar(QSize device, int fullHeight, const QColor& color, double dpr)
    {
        if (color != m_color || fullHeight != m_fullHeight || dpr != m_dpr) {
            m_bars.clear();
            m_color = color;
            m_fullHeight = fullHeight;
            m_dpr = dpr;
        }
        const quint64 key = (quint64(quint32(device.width())) << 32) | quint32(device.height());
        auto found = m_bars.find(key);
        if (found == m_bars.end())
            found = m_bars.insert(key, draw(device));
        return found.value();
    }

private:
    QImage draw(QSize device) const
    {
        QImage picture(device, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        const double h = device.height();
        QLinearGradient fill(0.0, h, 0.0, h - m_fullHeight);
        QColor top = m_color;
        top.setAlphaF(float(m_color.alphaF() * VisualizerPainter::topOpacity));
        fill.setColorAt(0.0, m_color);
        fill.setColorAt(1.0, top);
        QPainterPath path;
        const double r = VisualizerPainter::radius * m_dpr;
        path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(device)), r, r);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(path, fill);
        painter.end();
        picture.setDevicePixelRatio(m_dpr);
        return picture;
    }

    QColor m_color;
    int m_fullHeight = -1;
    double m_dpr = 0;
    QHash<quint64, QImage> m_bars;
};

} // namespace

double VisualizerPainter::barWidth(double width, qsizetype count)
{
    if (count <= 0)
        return 0.0;
    const double w = (width - double(count - 1) * gap) / double(count);
    return w > 0.0 ? w : 0.0;
}

QList<QRectF> VisualizerPainter::bars(QSizeF size) const
{
    const double w = barWidth(size.width(), m_bands.size());
    const double height = size.height();
    QList<QRectF> out;
    // Too low for the 2 px minimum: nothing sensible to draw.
    if (w <= 0.0 || height < minBarHeight)
        return out;
    out.reserve(m_bands.size());
    for (qsizetype i = 0; i < m_bands.size(); ++i) {
        const double level = std::isfinite(m_bands[i]) ? std::clamp(m_bands[i], 0.0, 1.0) : 0.0;
        const double h = std::clamp(level * height, minBarHeight, height);
        out.append(QRectF(double(i) * (w + gap), height - h, w, h));
    }
    return out;
}

void VisualizerPainter::paint(QPainter& painter, QSizeF size) const
{
    const QList<QRectF> rects = bars(size);
    if (rects.isEmpty())
        return;
    // Whole device pixels: each bar is one of the cached pictures, copied without resampling.
    thread_local BarPictures pictures;
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int bottom = int(std::lround(size.height() * dpr));
    const int least = int(std::lround(minBarHeight * dpr));
    for (const QRectF& r : rects) {
        const int left = int(std::lround(r.left() * dpr));
        const int right = int(std::lround(r.right() * dpr));
        const int top = std::min(int(std::lround(r.top() * dpr)), bottom - least);
        if (right <= left)
            continue;
        const QImage& bar = pictures.bar(QSize(right - left, bottom - top), bottom, m_color, dpr);
        painter.drawImage(QPointF(left / dpr, top / dpr), bar);
    }
}

bool VisualizerPainter::shouldRepaint(const VisualizerPainter& previous) const
{
    return previous.m_bands != m_bands || previous.m_color != m_color;
}

#include "widgets/player/visualizer/VisualizerPainter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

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
    QLinearGradient fill(0.0, size.height(), 0.0, 0.0);
    QColor top = m_color;
    top.setAlphaF(float(m_color.alphaF() * topOpacity));
    fill.setColorAt(0.0, m_color);
    fill.setColorAt(1.0, top);
    QPainterPath path;
    for (const QRectF& r : rects)
        path.addRoundedRect(r, radius, radius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, fill);
    painter.restore();
}

bool VisualizerPainter::shouldRepaint(const VisualizerPainter& previous) const
{
    return previous.m_bands != m_bands || previous.m_color != m_color;
}

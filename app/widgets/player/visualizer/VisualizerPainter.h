#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QSizeF>

class QPainter;

// Paints the visualizer's bars: one rounded bar per band, 3 px apart, in a vertical gradient
// of the colour (full at the bottom, 45 % at the top). Every bar is at least 2 px high.
class VisualizerPainter {
public:
    static constexpr double gap = 3.0;
    static constexpr double radius = 2.0;
    static constexpr double minBarHeight = 2.0;
    static constexpr double topOpacity = 0.45;

    VisualizerPainter(QList<double> bands, QColor color) : m_bands(std::move(bands)), m_color(color) {}

    // The width of each bar, or 0 when no bar fits.
    static double barWidth(double width, qsizetype count);
    // The bars' rectangles; none when nothing fits (also below 2 px of height).
    QList<QRectF> bars(QSizeF size) const;
    void paint(QPainter& painter, QSizeF size) const;
    // Whether a painter replacing `previous` has to draw again.
    bool shouldRepaint(const VisualizerPainter& previous) const;

private:
    QList<double> m_bands;
    QColor m_color;
};

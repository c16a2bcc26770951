#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QRectF>
#include <QTimer>
#include <QWidget>
#include <array>

#include "models/settings/PerfQuality.h"

class PerformanceService;
class QPainter;

// Paints the three bars of the playing icon for a phase in [0, 1).
class EqPainter {
public:
    // Bar i's height for a box of height h: (0.35 + 0.65 (0.5 + 0.5 sin(1.7 i + 2π p))) h.
    static std::array<double, 3> heights(double phase, double h);
    static void paint(QPainter& painter, const QRectF& box, const QColor& color, double phase);
};

// The small bouncing-bars icon shown while a song plays: 12 × 12, animated at the performance
// tier's rate (15 or 8 frames a second, none on low) and only while animations are allowed.
class EqualizerIcon : public QWidget {
    Q_OBJECT
public:
    static constexpr int side = 12;
    static constexpr double initialPhase = 0.3;
    static constexpr int periodMs = 900;

    EqualizerIcon(const QColor& color, const PerformanceService& performance, QWidget* parent = nullptr);

    static int frameRate(PerfQuality quality);
    double phase() const { return m_phase; }
    bool ticking() const { return m_timer.isActive(); }
    int tickIntervalMs() const { return m_timer.interval(); }
    void setColor(const QColor& color);

    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restart();
    void tick();

    const PerformanceService& m_performance;
    QColor m_color;
    double m_phase = initialPhase;
    double m_paintedPhase = -1;
    QElapsedTimer m_clock;
    QTimer m_timer;
};

/*
 * Draws three rounded bars whose heights follow phase-shifted sine waves, redrawn by a timer whose
 * rate depends on the performance quality. The timer stays stopped when that rate is zero or the
 * animation gate refuses. The phase comes from elapsed time modulo periodMs, so the frame rate
 * changes smoothness but not speed.
 */
#include "widgets/player/bar/EqualizerIcon.h"

#include <QPainter>
#include <cmath>
#include <numbers>

#include "services/desktop/PerformanceService.h"
#include "widgets/kit/motion/AnimationGate.h"

std::array<double, 3> EqPainter::heights(double phase, double h)
{
    std::array<double, 3> out{};
    for (int i = 0; i < 3; ++i)
        out[i] = (0.35 + 0.65 * (0.5 + 0.5 * std::sin(1.7 * i + 2 * std::numbers::pi * phase))) * h;
    return out;
}

void EqPainter::paint(QPainter& painter, const QRectF& box, const QColor& color, double phase)
{
    // The width is split into fifths: bars at 0, 2b and 4b, each b wide, with a gap of b between
    // them.
    const double b = box.width() / 5;
    const std::array<double, 3> h = heights(phase, box.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    for (int i = 0; i < 3; ++i) {
        const QRectF bar(box.left() + 2 * i * b, box.bottom() - h[i], b, h[i]);
        painter.drawRoundedRect(bar, b / 2, b / 2);
    }
}

EqualizerIcon::EqualizerIcon(const QColor& color, const PerformanceService& performance, QWidget* parent)
    : QWidget(parent), m_performance(performance), m_color(color)
{
    setObjectName(QStringLiteral("equalizerIcon"));
    setFixedSize(side, side);
    m_clock.start();
    connect(&m_timer, &QTimer::timeout, this, &EqualizerIcon::tick);
    AnimationGate::watch(this, [this] { restart(); });
}

int EqualizerIcon::frameRate(PerfQuality quality)
{
    switch (quality) {
    case PerfQuality::high: return 15;
    case PerfQuality::balanced: return 8;
    default: return 0;
    }
}

void EqualizerIcon::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void EqualizerIcon::restart()
{
    m_timer.stop();
    const int rate = frameRate(m_performance.quality());
    if (rate > 0 && AnimationGate::allows(this)) {
        // A rate of 15 gives a 66 ms interval and a rate of 8 gives 125 ms; restart stops any
        // earlier timer first.
        m_timer.start(1000 / rate);
    }
}

void EqualizerIcon::tick()
{
    m_phase = double(m_clock.elapsed() % periodMs) / periodMs;
    // Skips the repaint when the phase has not moved since the last paint.
    if (m_phase != m_paintedPhase)
        update();
}

void EqualizerIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    EqPainter::paint(p, QRectF(rect()), m_color, m_phase);
    m_paintedPhase = m_phase;
}

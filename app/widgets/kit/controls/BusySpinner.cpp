/*
 * Draws a 270-degree arc whose start angle a looping animation turns through 360 degrees every 900
 * ms, repainting at each step. The animation gate calls follow, which starts the turning while the
 * gate allows it for this widget and stops it otherwise.
 */
#include "widgets/kit/controls/BusySpinner.h"

#include <QPainter>

#include "widgets/kit/motion/AnimationGate.h"
#include "widgets/kit/style/Accent.h"

namespace {
constexpr int turnMs = 900;
}

BusySpinner::BusySpinner(int side, QWidget* parent, int box) : QWidget(parent), m_side(side)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A box larger than side centres the arc with room around it; zero means the box is the arc's
    // side.
    setFixedSize(box > 0 ? box : side, box > 0 ? box : side);
    m_turn.setStartValue(0.0);
    m_turn.setEndValue(360.0);
    m_turn.setDuration(turnMs);
    m_turn.setLoopCount(-1);
    connect(&m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
    AnimationGate::watch(this, [this] { follow(); });
}

void BusySpinner::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void BusySpinner::follow()
{
    if (AnimationGate::allows(this))
        m_turn.start();
    else
        m_turn.stop();
}

void BusySpinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The stroke is a ninth of the side, at least 2 pixels: a side of 36 gives 4.
    const double pen = std::max(2.0, m_side / 9.0);
    // Inset by half the stroke so the whole stroke stays inside the side square.
    const QRectF box(
        (width() - m_side) / 2.0 + pen / 2, (height() - m_side) / 2.0 + pen / 2, m_side - pen, m_side - pen);
    p.setPen(QPen(m_color.isValid() ? m_color : Kit::accent(this), pen, Qt::SolidLine, Qt::RoundCap));
    const double start = m_turn.currentValue().toDouble();
    // Qt angles are sixteenths of a degree and run counter-clockwise; negating the start turns the
    // arc clockwise.
    p.drawArc(box, int(-start * 16), 270 * 16);
}

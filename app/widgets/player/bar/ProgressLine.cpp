/*
 * Draws a 3-pixel bar with rounded ends: the whole width in the track colour, then the played part
 * in the accent colour on top, anchored at the right edge in right-to-left layouts. Mouse events
 * pass through it to the widgets beneath.
 */
#include "widgets/player/bar/ProgressLine.h"

#include <QPainter>
#include <algorithm>

#include "widgets/kit/style/Accent.h"
#include "widgets/player/PlayerParts.h"

ProgressLine::ProgressLine(QColor track, QWidget* parent) : QWidget(parent), m_track(std::move(track))
{
    setObjectName(QStringLiteral("progressLine"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedHeight(3);
}

double ProgressLine::fraction(std::chrono::microseconds position, std::chrono::microseconds duration)
{
    // Both times are cut to whole milliseconds before dividing, so 1500 µs of 3000 µs gives 1/3,
    // not 0.5. A duration under 1 ms returns 0 instead of dividing by zero.
    const qint64 d = duration.count() / 1000;
    if (d < 1)
        return 0;
    return std::clamp(double(position.count() / 1000) / double(d), 0.0, 1.0);
}

void ProgressLine::setFraction(double fraction)
{
    if (fraction == m_fraction)
        return;
    m_fraction = fraction;
    update();
}

void ProgressLine::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF all = rect();
    const double r = all.height() / 2;
    p.setBrush(m_track);
    p.drawRoundedRect(all, r, r);
    if (m_fraction <= 0)
        return;
    QRectF done = all;
    done.setWidth(all.width() * m_fraction);
    if (layoutDirection() == Qt::RightToLeft)
        done.moveRight(all.right());
    p.setBrush(Kit::accent(this));
    p.drawRoundedRect(done, r, r);
}

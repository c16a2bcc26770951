/*
 * Draws and drives a real-valued horizontal slider over 0..m_max. The setters clamp and repaint
 * without emitting anything. User input goes through moveTo, which emits moved, and ends with
 * released, whether it comes from a mouse release, a key press or being disabled mid-drag. The
 * track is inset by the thumb radius at both ends, and valueAt and paintEvent map the same x range
 * to 0..m_max.
 */
#include "widgets/player/controls/ValueSlider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "widgets/kit/style/Accent.h"
#include "widgets/player/PlayerParts.h"

namespace {
constexpr double disabledOpacity = 0.38;
constexpr int keySteps = 20;
}

ValueSlider::ValueSlider(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Time and volume run left to right in every language, as the transport buttons do.
    setLayoutDirection(Qt::LeftToRight);
}

void ValueSlider::setLook(const Look& look)
{
    m_look = look;
    updateGeometry();
    update();
}

void ValueSlider::setMaximum(double maximum)
{
    // A tiny floor keeps the maximum positive, so painting's share m_value / m_max and the key
    // step stay defined.
    maximum = std::max(maximum, 1e-9);
    const double value = std::clamp(m_value, 0.0, maximum);
    // A refresh with the same bounds (each position tick) repaints nothing.
    if (maximum == m_max && value == m_value)
        return;
    m_max = maximum;
    m_value = value;
    update();
}

void ValueSlider::setValue(double value)
{
    // An unchanged value returns early, so a repeated position tick causes no repaint.
    const double clamped = std::clamp(value, 0.0, m_max);
    if (clamped == m_value)
        return;
    m_value = clamped;
    update();
}

QSize ValueSlider::sizeHint() const
{
    return {160, 2 * m_look.thumbRadius + 8};
}

QSize ValueSlider::minimumSizeHint() const
{
    return {2 * m_look.thumbRadius + 8, 2 * m_look.thumbRadius + 8};
}

QRectF ValueSlider::trackRect() const
{
    const double r = m_look.thumbRadius;
    // The track is inset by the thumb radius at each end so the thumb stays whole at 0 and at the
    // maximum. For example, width 160 with radius 6 gives a track from x 6 to x 154.
    return {r, (height() - m_look.track) / 2.0, std::max(0.0, width() - 2 * r), double(m_look.track)};
}

double ValueSlider::valueAt(int x) const
{
    const QRectF track = trackRect();
    if (track.width() <= 0)
        return 0;
    // Example: width 160, radius 6, maximum 1000 and x 80 give share (80 − 6) / 148 = 0.5, so the
    // value is 500. Points past either end clamp to 0 or the maximum.
    double share = (x - track.left()) / track.width();
    if (layoutDirection() == Qt::RightToLeft)
        share = 1 - share;
    return std::clamp(share, 0.0, 1.0) * m_max;
}

void ValueSlider::moveTo(double value)
{
    m_value = std::clamp(value, 0.0, m_max);
    update();
    Q_EMIT moved(m_value);
}

void ValueSlider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(disabledOpacity);
    const QColor active = m_look.active.isValid() ? m_look.active : Kit::accent(this);
    const QColor thumb = m_look.thumb.isValid() ? m_look.thumb : active;
    const QRectF track = trackRect();
    const double share = m_max > 0 ? m_value / m_max : 0;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // This is the thumb's centre; in right-to-left the filled part grows from the right edge.
    const double x = rtl ? track.right() - share * track.width() : track.left() + share * track.width();
    const double radius = track.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(m_look.inactive);
    p.drawRoundedRect(track, radius, radius);
    p.setBrush(active);
    const QRectF done = rtl ? QRectF(QPointF(x, track.top()), track.bottomRight())
                            : QRectF(track.topLeft(), QPointF(x, track.bottom()));
    p.drawRoundedRect(done, radius, radius);
    // A disabled slider shows no thumb, only the dimmed track.
    if (isEnabled()) {
        p.setBrush(thumb);
        const double r = m_look.thumbRadius;
        p.drawEllipse(QPointF(x, height() / 2.0), r, r);
    }
}

void ValueSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        event->ignore();
        return;
    }
    // A press jumps the value to the pointer at once, before any move.
    m_dragging = true;
    moveTo(valueAt(int(event->position().x())));
}

void ValueSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging)
        moveTo(valueAt(int(event->position().x())));
}

void ValueSlider::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a left release that ends a drag reports the end; other buttons and stray releases emit
    // nothing.
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    Q_EMIT released(m_value);
}

void ValueSlider::keyPressEvent(QKeyEvent* event)
{
    // One step is a twentieth of the maximum. Right and Left follow the screen direction and flip
    // in right-to-left, while Up always raises and Down always lowers. For example, a maximum of
    // 200,000 gives steps of 10,000.
    double step = m_max / keySteps;
    if (layoutDirection() == Qt::RightToLeft)
        step = -step;
    if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Up) {
        moveTo(m_value + (event->key() == Qt::Key_Up ? std::abs(step) : step));
    } else if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Down) {
        moveTo(m_value - (event->key() == Qt::Key_Down ? std::abs(step) : step));
    } else {
        QWidget::keyPressEvent(event);
        return;
    }
    // Each handled key is a complete change, so it reports released at once, as the end of a drag
    // would.
    Q_EMIT released(m_value);
}

void ValueSlider::changeEvent(QEvent* event)
{
    // Qt sends no mouse events to a disabled widget, so a drag cut short by disabling is ended
    // here with released. Listeners that hold drag state, such as a seek slider, therefore get
    // their end.
    if (event->type() == QEvent::EnabledChange && !isEnabled() && m_dragging) {
        m_dragging = false;
        Q_EMIT released(m_value);
    }
    QWidget::changeEvent(event);
}

/*
 * Turns two gestures at the top of the scroll area into the pulled signal: a left-button drag of
 * at least pullPx downward, and upward wheel turns that add up to wheelSteps. Either gesture is
 * ignored while pulling is disabled.
 */
#include "screens/admin/PullRefreshArea.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

PullRefreshArea::PullRefreshArea(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
}

bool PullRefreshArea::atTop() const
{
    return verticalScrollBar()->value() <= verticalScrollBar()->minimum();
}

bool PullRefreshArea::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A drag counts only when it starts with the left button while the list is at the top; the
        // press position is stored in every case.
        m_dragging = mouse->button() == Qt::LeftButton && atTop();
        m_pressY = int(mouse->position().y());
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_dragging && m_enabled && int(mouse->position().y()) - m_pressY >= pullPx) {
            // The drag is cleared before emitting, so one press pulls at most once.
            m_dragging = false;
            Q_EMIT pulled();
        }
        break;
    }
    case QEvent::MouseButtonRelease: m_dragging = false; break;
    default: break;
    }
    // Mouse events still reach the scroll area after this check.
    return QScrollArea::viewportEvent(event);
}

void PullRefreshArea::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (delta > 0 && atTop() && m_enabled) {
        m_wheel += delta;
        // Example: two upward deltas of 120 reach 240 and emit once, after which the sum restarts.
        // A downward turn, or any turn away from the top, resets the sum to zero.
        if (m_wheel >= wheelSteps) {
            m_wheel = 0;
            Q_EMIT pulled();
        }
        // Upward turns at the top are consumed here and do not scroll the list.
        event->accept();
        return;
    }
    m_wheel = 0;
    QScrollArea::wheelEvent(event);
}

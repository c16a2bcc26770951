/*
 * Paints a card panel that can have its own fill, a tint and a hover or focus highlight. It turns
 * a left press released inside, or Space, Return or Enter while focused, into tapped. The mouse
 * handlers set the press and hover flags that paintEvent reads, and setTappable switches tapping,
 * focus and the hand cursor off.
 */
#include "widgets/settings/TapPanel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "widgets/kit/style/FocusCue.h"

TapPanel::TapPanel(QWidget* parent) : CardPanel(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void TapPanel::setFill(std::optional<QColor> fill, std::optional<QColor> border)
{
    m_fill = fill;
    m_border = border;
    update();
}

void TapPanel::setTint(std::optional<QColor> tint)
{
    m_tint = tint;
    update();
}

void TapPanel::setTappable(bool tappable)
{
    m_tappable = tappable;
    setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(tappable ? Qt::TabFocus : Qt::NoFocus);
    update();
}

void TapPanel::paintEvent(QPaintEvent* event)
{
    // Without a fill of its own the card look is painted first, and the tint and highlight below
    // are laid over it.
    if (!m_fill) {
        CardPanel::paintEvent(event);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset makes a 1 px antialiased border fall on whole pixels instead of
    // blurring over two.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_fill) {
        painter.setPen(m_border ? QPen(*m_border, 1) : Qt::NoPen);
        painter.setBrush(*m_fill);
        painter.drawRoundedRect(area, radius(), radius());
    }
    painter.setPen(Qt::NoPen);
    if (m_tint) {
        painter.setBrush(*m_tint);
        painter.drawRoundedRect(area, radius(), radius());
    }
    if (m_tappable && (m_hover || Kit::showsFocus(this))) {
        // A white wash, stronger while the left button is held.
        painter.setBrush(QColor(255, 255, 255, m_pressed ? 26 : 12));
        painter.drawRoundedRect(area, radius(), radius());
    }
}

void TapPanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_tappable) {
        m_pressed = true;
        update();
        event->accept();
        return;
    }
    CardPanel::mousePressEvent(event);
}

void TapPanel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_pressed) {
        m_pressed = false;
        update();
        // A release outside the panel cancels the tap; the press flag is cleared either way.
        if (m_tappable && rect().contains(event->position().toPoint()))
            Q_EMIT tapped();
        event->accept();
        return;
    }
    CardPanel::mouseReleaseEvent(event);
}

void TapPanel::keyPressEvent(QKeyEvent* event)
{
    if (m_tappable
        && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        Q_EMIT tapped();
        return;
    }
    CardPanel::keyPressEvent(event);
}

void TapPanel::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    CardPanel::enterEvent(event);
}

void TapPanel::leaveEvent(QEvent* event)
{
    m_hover = false;
    // Leaving also drops the press, so a release after the pointer has left never taps.
    m_pressed = false;
    update();
    CardPanel::leaveEvent(event);
}

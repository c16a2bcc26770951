/*
 * Paints a button that is only a glyph: an optional filled circle, then a white veil on hover,
 * focus or press, then the icon centred at its pixel size. Each setter stores its value and
 * schedules a repaint. The glyph size also changes the size hint.
 */
#include "widgets/kit/IconButton.h"

#include <QPainter>

#include "widgets/kit/Icons.h"

namespace {
constexpr int padding = 8;
constexpr double disabledOpacity = 0.38;
constexpr int hoverAlpha = 0x1F;
}

IconButton::IconButton(const QString& icon, QWidget* parent) : QAbstractButton(parent), m_icon(icon)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // The icon's name doubles as the accessible name.
    setAccessibleName(icon);
}

void IconButton::setIconName(const QString& icon)
{
    m_icon = icon;
    update();
}

void IconButton::setIconColor(const QColor& color)
{
    m_color = color;
    update();
}

void IconButton::setGlyphSize(int pixels)
{
    m_glyph = pixels;
    // The size hint depends on the glyph, so layouts must be told.
    updateGeometry();
    update();
}

void IconButton::setCircle(std::optional<QColor> fill)
{
    m_circle = std::move(fill);
    update();
}

QSize IconButton::sizeHint() const
{
    // Square, the glyph plus 8 pixels on each side: 40 by 40 for the default 24.
    return {m_glyph + 2 * padding, m_glyph + 2 * padding};
}

void IconButton::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void IconButton::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void IconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The opacity holds for everything painted after it, circle and glyph alike.
    if (!isEnabled())
        painter.setOpacity(disabledOpacity);
    const double side = qMin(width(), height());
    // The largest circle centred in the widget: a 60 by 40 button gets a 40-pixel circle at x 10.
    const QRectF circle((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    painter.setPen(Qt::NoPen);
    if (m_circle) {
        painter.setBrush(*m_circle);
        painter.drawEllipse(circle);
    }
    if ((m_hover || isDown() || hasFocus()) && isEnabled()) {
        // A press doubles the hover veil's alpha.
        painter.setBrush(QColor(255, 255, 255, isDown() ? 2 * hoverAlpha : hoverAlpha));
        painter.drawEllipse(circle);
    }
    const QRectF glyph((width() - m_glyph) / 2.0, (height() - m_glyph) / 2.0, m_glyph, m_glyph);
    Icons::paint(painter, glyph, m_icon, m_color);
}

#include "widgets/shell/window/WinButton.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

#include "widgets/kit/style/Icons.h"
#include "widgets/shell/window/ChromeStyle.h"

WinButton::WinButton(
    const QString& icon, std::function<void()> onTap, QColor hoverColor, double iconSize, QWidget* parent)
    : QWidget(parent), m_icon(icon), m_onTap(std::move(onTap)), m_hoverColor(hoverColor), m_iconSize(iconSize)
{
    setFixedSize(ChromeStyle::buttonWidth, ChromeStyle::buttonHeight);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void WinButton::setIcon(const QString& icon, double iconSize)
{
    m_icon = icon;
    m_iconSize = iconSize;
    update();
}

void WinButton::setHoverColor(QColor color)
{
    m_hoverColor = color;
    update();
}

// A leave can go missing when the bar is hidden or the window moves under a resting pointer
// (mini mode and back), so the pointer itself is asked as well.
bool WinButton::hovered() const
{
    return m_hovered && isVisible() && rect().contains(mapFromGlobal(QCursor::pos()));
}

void WinButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool lit = hovered();
    if (lit)
        painter.fillRect(rect(), m_hoverColor);
    QColor iconColor = Qt::white;
    if (!lit)
        iconColor.setAlphaF(ChromeStyle::idleIconOpacity);
    const QRectF box((width() - m_iconSize) / 2.0, (height() - m_iconSize) / 2.0, m_iconSize, m_iconSize);
    Icons::paint(painter, box, m_icon, iconColor);
}

void WinButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void WinButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void WinButton::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void WinButton::mouseReleaseEvent(QMouseEvent* event)
{
    const bool tap = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (tap && m_onTap)
        m_onTap();
}

// A double click on a button is two taps on it, never the bar's maximise.
void WinButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    mousePressEvent(event);
}

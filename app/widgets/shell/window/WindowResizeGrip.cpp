/*
 * A corner grip that turns a left-button drag into a stream of resize requests to the host. A
 * press stores the global pointer position, and each move sends the step since the last one,
 * scaled by the ratio read at construction. A release stops the stream. place() keeps the grip in
 * the parent's corner and raised above the other children.
 */
#include "widgets/shell/window/WindowResizeGrip.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

#include "services/common/Guard.h"
#include "services/desktop/WindowChannel.h"
#include "widgets/backdrop/CachedLayer.h"
#include "widgets/shell/window/ChromeStyle.h"

namespace {

// Unlike the edge request, a failure here is not caught inside the task.
QCoro::Task<> resizeBy(WindowChannel& channel, double dx, double dy)
{
    auto resizing = channel.call(tavix::window::ResizeBy{.dx = dx, .dy = dy});
    co_await resizing;
}

} // namespace

WindowResizeGrip::WindowResizeGrip(WindowChannel& channel, QWidget* parent)
    : WindowFollower(parent, Stacking::onTop), m_channel(channel),
      m_ratio(parent ? parent->devicePixelRatioF() : qApp->devicePixelRatio())
{
    setObjectName(QStringLiteral("windowResizeGrip"));
    setFixedSize(ChromeStyle::gripSize, ChromeStyle::gripSize);
    setCursor(Qt::SizeFDiagCursor);
    place();
    // A backdrop that writes its frames past Qt lays the grip's picture into them.
    CachedLayer::install(this);
}

void WindowResizeGrip::place()
{
    if (QWidget* p = parentWidget()) {
        move(p->width() - width(), p->height() - height());
        // Raising here, which also runs on each child the parent gains, keeps later children from
        // covering the grip.
        raise();
    }
}

void WindowResizeGrip::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    m_last = event->globalPosition().toPoint();
}

void WindowResizeGrip::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_dragging)
        return;
    const QPoint now = event->globalPosition().toPoint();
    // With a ratio of 1.5, a move from (100,100) to (103,98) sends dx 4.5 and dy -3.
    const QPoint delta = now - m_last;
    m_last = now;
    if (delta.isNull())
        return;
    // Each step is a request of its own, started without waiting for the previous one.
    Guard::start(resizeBy(m_channel, delta.x() * m_ratio, delta.y() * m_ratio));
}

void WindowResizeGrip::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragging = false;
    event->accept();
}

void WindowResizeGrip::paintEvent(QPaintEvent*)
{
    // Whatever moves under the grip repaints it with every frame: its lines are stroked once.
    const double dpr = devicePixelRatioF();
    // The pixmap is redrawn only when it is missing or the device pixel ratio has changed; it is
    // sized in device pixels.
    if (m_lines.isNull() || m_lines.devicePixelRatio() != dpr) {
        m_lines = QPixmap((QSizeF(size()) * dpr).toSize());
        m_lines.setDevicePixelRatio(dpr);
        m_lines.fill(Qt::transparent);
        QPainter painter(&m_lines);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor line = Qt::white;
        line.setAlphaF(ChromeStyle::gripLineOpacity);
        painter.setPen(QPen(line, ChromeStyle::gripLineWidth));
        const double s = ChromeStyle::gripSize;
        // For a 16-pixel grip, the three strokes join (12,14)-(14,12), (8,14)-(14,8) and
        // (4,14)-(14,4).
        for (int i = 1; i <= 3; ++i)
            painter.drawLine(QPointF(s - i * s / 4, s - 2), QPointF(s - 2, s - i * s / 4));
    }
    QPainter(this).drawPixmap(0, 0, m_lines);
}

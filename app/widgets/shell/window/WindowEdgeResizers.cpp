/*
 * Lays eight invisible resize zones over the parent window, four edges and four corners, and
 * passes a left press in one of them to the host as a resize from that edge. place() sizes the
 * widget to the parent and sets its mask to the union of the zones, so only those strips catch the
 * pointer. edgeAt() picks the zone under a point, and both the cursor shape and the resize request
 * come from it.
 */
#include "widgets/shell/window/WindowEdgeResizers.h"

#include <QMouseEvent>
#include <QRegion>

#include "services/common/Guard.h"
#include "services/common/IgnoredError.h"
#include "services/desktop/WindowChannel.h"
#include "widgets/kit/style/SeeThrough.h"
#include "widgets/shell/window/ChromeStyle.h"

namespace {

Qt::CursorShape cursorFor(int edge)
{
    switch (edge) {
    case WindowEdgeResizers::left:
    case WindowEdgeResizers::right: return Qt::SizeHorCursor;
    case WindowEdgeResizers::top:
    case WindowEdgeResizers::bottom: return Qt::SizeVerCursor;
    case WindowEdgeResizers::topLeft:
    case WindowEdgeResizers::bottomRight: return Qt::SizeFDiagCursor;
    // Reached by topRight and bottomLeft.
    default: return Qt::SizeBDiagCursor;
    }
}

QCoro::Task<> requestResize(WindowChannel& channel, int edge)
{
    try {
        auto resizing = channel.call(tavix::window::StartResize{.edge = edge});
        co_await resizing;
    } catch (...) {
        IgnoredError::note(
            std::current_exception(), "the host ignores what it cannot do; a failed request changes nothing");
    }
}

} // namespace

WindowEdgeResizers::WindowEdgeResizers(WindowChannel& channel, QWidget* parent)
    : WindowFollower(parent, Stacking::asAdded), m_channel(channel)
{
    setObjectName(QStringLiteral("windowEdgeResizers"));
    // Tracking delivers move events without a held button, so the cursor shape updates on hover.
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
    SeeThrough::mark(this);
    place();
}

QList<WindowEdgeResizers::Edge> WindowEdgeResizers::stackingOrder()
{
    return {left, right, top, bottom, topLeft, topRight, bottomLeft, bottomRight};
}

// Edges run between the corner squares: in an 800×600 window, left is (0,10,5,580) and topLeft is
// (0,0,10,10).
QRect WindowEdgeResizers::zoneRect(Edge edge, QSize size)
{
    const int w = size.width();
    const int h = size.height();
    const int t = ChromeStyle::edgeThickness;
    const int c = ChromeStyle::cornerSize;
    switch (edge) {
    case left: return QRect(0, c, t, h - 2 * c);
    case right: return QRect(w - t, c, t, h - 2 * c);
    case top: return QRect(c, 0, w - 2 * c, t);
    case bottom: return QRect(c, h - t, w - 2 * c, t);
    case topLeft: return QRect(0, 0, c, c);
    case topRight: return QRect(w - c, 0, c, c);
    case bottomLeft: return QRect(0, h - c, c, c);
    case bottomRight: return QRect(w - c, h - c, c, c);
    }
    return {};
}

int WindowEdgeResizers::edgeAt(QPoint point) const
{
    const QList<Edge> order = stackingOrder();
    for (auto it = order.crbegin(); it != order.crend(); ++it) {
        if (zoneRect(*it, size()).contains(point))
            return *it;
    }
    // 0 is no Edge value, since the codes start at 10, so callers can test the result as false.
    return 0;
}

void WindowEdgeResizers::place()
{
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    // The mask is built after setGeometry so that the zones match the new size.
    QRegion zones;
    for (Edge edge : stackingOrder())
        zones += zoneRect(edge, size());
    setMask(zones);
}

void WindowEdgeResizers::mouseMoveEvent(QMouseEvent* event)
{
    const int edge = edgeAt(event->position().toPoint());
    if (edge)
        setCursor(cursorFor(edge));
    event->accept();
}

void WindowEdgeResizers::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    const int edge = edgeAt(event->position().toPoint());
    if (edge && event->button() == Qt::LeftButton) {
        Guard::start(requestResize(m_channel, edge));
    }
}

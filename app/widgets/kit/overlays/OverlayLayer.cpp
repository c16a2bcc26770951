/*
 * Runs one open sheet or dialog as a child widget that covers the whole window. The constructor
 * puts the content in a painted panel, watches the window and the panel for size changes, ties the
 * overlay to its opener, and fades it in through m_appear. panelRect works out the panel's
 * geometry from the layout's hints, m_appear and any drag offset, and place applies it. finish
 * marks the layer closing and unmounted, gives focus back, resolves m_result from the event loop
 * and deletes the layer; if finish never ran, the destructor resolves it as dismissed. Mouse, key
 * and wheel events are accepted here, so input does not reach the widgets below.
 */
#include "widgets/kit/overlays/OverlayLayer.h"

#include <QApplication>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "widgets/kit/motion/AnimationGate.h"
#include "widgets/kit/style/FocusCue.h"
#include "widgets/kit/style/KitStyle.h"
#include "widgets/kit/motion/Motion.h"
#include "widgets/kit/pages/PageGuard.h"

namespace {

// The rounded panel the content sits on; a sheet's has square bottom corners and a handle.
class OverlayPanel : public QWidget {
public:
    OverlayPanel(QWidget* parent, OverlayLayer::Kind kind) : QWidget(parent), m_kind(kind)
    {
        setAttribute(Qt::WA_NoMousePropagation, false);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRectF area = rect();
        QPainterPath path;
        if (m_kind == OverlayLayer::Kind::sheet) {
            const double r = KitStyle::sheetTopRadius;
            // Rounded at the top only: extend the rounded rectangle below the panel.
            path.addRoundedRect(area.adjusted(0, 0, 0, r), r, r);
            // The clip cuts off the part of the rounded rectangle that extends below the panel, so
            // the bottom corners come out square.
            painter.setClipRect(area);
            painter.fillPath(path, QColor::fromRgba(KitStyle::sheetFill));
            // The handle is centred across the panel's width and, vertically, inside the handle
            // area that the constructor also reserves as the layout's top margin.
            const QRectF handle((width() - KitStyle::sheetHandleWidth) / 2.0,
                (KitStyle::sheetHandleArea - KitStyle::sheetHandleHeight) / 2.0, KitStyle::sheetHandleWidth,
                KitStyle::sheetHandleHeight);
            painter.setBrush(QColor::fromRgba(KitStyle::sheetHandle));
            painter.drawRoundedRect(handle, 2, 2);
        } else {
            path.addRoundedRect(area, KitStyle::dialogRadius, KitStyle::dialogRadius);
            painter.fillPath(path, QColor::fromRgba(KitStyle::dialogFill));
        }
    }

private:
    OverlayLayer::Kind m_kind;
};

} // namespace

// m_focusBefore is read before the overlay takes the focus, so finish can hand the focus back to
// that widget.
OverlayLayer::OverlayLayer(QWidget* window, QWidget* opener, QWidget* content, Kind kind, bool dismissible)
    : WindowLayer(window), m_kind(kind), m_dismissible(dismissible), m_window(window), m_content(content),
      m_focusBefore(QApplication::focusWidget())
{
    setObjectName(QStringLiteral("tavixOverlay"));
    setFocusPolicy(Qt::StrongFocus);
    // Holds the focus only while its content has none to take.
    Kit::setWantsFocusRing(this, false);
    setAttribute(Qt::WA_NoMousePropagation);

    m_panel = new OverlayPanel(this, kind);
    auto* layout = new QVBoxLayout(m_panel);
    // The top margin matches the handle area, so the content starts below the handle that
    // paintEvent draws there.
    layout->setContentsMargins(0, kind == Kind::sheet ? KitStyle::sheetHandleArea : 0, 0, 0);
    layout->setSpacing(0);
    if (content)
        layout->addWidget(content);

    window->installEventFilter(this);
    // Content that grows or shrinks while open (rows shown or hidden) gets a panel to fit.
    m_panel->installEventFilter(this);
    // If the opener is destroyed, the overlay ends as dismissed. When the opener is the window
    // itself, the window's destruction deletes this child layer, and the destructor resolves the
    // completion instead.
    if (opener && opener != window)
        connect(opener, &QObject::destroyed, this, [this] { finish({}); });
    // This fires for every focus change in the application; keepFocusInside decides whether to
    // pull the focus back in.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { keepFocusInside(now); });

    setGeometry(window->rect());
    show();
    // Raising makes this layer the last child of the window, and layersOf and topOf read that
    // child order as the stacking order.
    raise();
    // Without animation, m_appear stays 1: the panel goes straight to its final place and the
    // barrier is fully opaque.
    if (AnimationGate::allows(window)) {
        // At 0 the sheet's rise equals its height, so the panel starts just below the window's
        // bottom edge and the barrier starts transparent.
        m_appear = 0;
        auto* animation = new QVariantAnimation(this);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setDuration(KitStyle::overlayInMs);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_appear = value.toDouble();
            place();
            update();
        });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
        Motion::track(animation);
    }
    place();
    focusContent();
}

OverlayLayer::~OverlayLayer()
{
    // This runs when the layer is deleted without finish, for example as a child of a closing
    // window. The completion still resolves once, with the invalid (dismissed) value, from the
    // event loop.
    if (!closing()) {
        setClosing();
        Completion done = m_result;
        QTimer::singleShot(0, QCoreApplication::instance(), [done] { done.resolve(); });
    }
}

void OverlayLayer::finish(const QVariant& value)
{
    // A second finish (Escape followed by the opener going away, say) does nothing, so m_result
    // resolves only once.
    if (closing())
        return;
    setClosing();
    // Pages inside the content now fail PageGuard::isMounted, which walks up through this layer.
    PageGuard::markUnmounted(this);
    hide();
    // Focus goes back to where it was, or to the overlay below.
    const QList<OverlayLayer*> layers = layersOf(m_window);
    OverlayLayer* below = nullptr;
    // layersOf lists layers bottom first, so the last non-closing one left in `below` is the top
    // overlay that remains.
    for (OverlayLayer* layer : layers) {
        if (layer != this && !layer->closing())
            below = layer;
    }
    // The earlier focus is restored only if no overlay remains or it lies inside the one below.
    // Otherwise it would sit under that overlay's barrier, so the overlay below focuses its own
    // content instead.
    if (m_focusBefore && (!below || below->isAncestorOf(m_focusBefore)))
        m_focusBefore->setFocus(Qt::OtherFocusReason);
    else if (below)
        below->focusContent();
    Completion done = m_result;
    // The application is the context object, so the waiter resumes from the event loop even after
    // this layer has been deleted.
    QTimer::singleShot(0, QCoreApplication::instance(), [done, value] { done.resolve(value); });
    deleteLater();
}

void OverlayLayer::tryDismiss()
{
    if (m_dismissible)
        finish({});
}

QList<OverlayLayer*> OverlayLayer::layersOf(const QWidget* window)
{
    QList<OverlayLayer*> layers;
    if (!window)
        return layers;
    // The window's children are in stacking order, so the result is bottom first. A null window
    // gives an empty list.
    for (QObject* child : window->children()) {
        auto* layer = qobject_cast<OverlayLayer*>(child);
        if (layer && !layer->closing())
            layers.append(layer);
    }
    return layers;
}

QRect OverlayLayer::panelRect() const
{
    const int windowW = width();
    const int windowH = height();
    // The panel's layout knows the content's hints, minimum sizes and the sheet's handle margin.
    QLayout* layout = m_panel->layout();
    // Uses height-for-width when the layout supports it, so content that wraps gets the height its
    // width needs; otherwise it uses the size hint.
    auto contentHeight = [layout](int w) {
        return layout->hasHeightForWidth() ? layout->totalHeightForWidth(w) : layout->totalSizeHint().height();
    };
    if (m_kind == Kind::sheet) {
        const int w = qMin(windowW, KitStyle::sheetMaxWidth);
        const int maxH = int(windowH * KitStyle::sheetMaxHeightShare);
        const int h = qMin(maxH, contentHeight(w));
        // Example: with h = 300 and m_appear 0.5, rise is 150, so the top is at windowH − 150; at
        // 1 it is at windowH − 300. A drag offset moves the panel further down.
        const int rise = int((1 - m_appear) * h);
        return QRect((windowW - w) / 2, windowH - h + rise + m_dragOffset, w, h);
    }
    const int room = qMax(0, windowW - 2 * KitStyle::dialogMargin);
    const int hint = layout->totalSizeHint().width();
    // The hint is clamped to between dialogMinWidth and dialogMaxWidth, and then to the room
    // inside the margins, so a narrow window wins over the minimum width.
    const int w = qMin(room, qMin(KitStyle::dialogMaxWidth, qMax(hint, KitStyle::dialogMinWidth)));
    const int h = qMin(qMax(0, windowH - 2 * KitStyle::dialogMargin), contentHeight(w));
    return QRect((windowW - w) / 2, (windowH - h) / 2, w, h);
}

void OverlayLayer::place()
{
    m_panel->setGeometry(panelRect());
}

void OverlayLayer::focusContent()
{
    // The focus chain is circular, so the walk ends when it comes back to the panel. It picks the
    // first enabled, visible widget inside the panel that accepts Tab.
    for (QWidget* w = m_panel->nextInFocusChain(); w && w != m_panel; w = w->nextInFocusChain()) {
        if (m_panel->isAncestorOf(w) && w->isEnabled() && w->isVisibleTo(m_panel)
            && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::PopupFocusReason);
            return;
        }
    }
    // If no such widget exists, the layer itself takes the focus (it has StrongFocus), so Escape
    // still reaches keyPressEvent.
    setFocus(Qt::PopupFocusReason);
}

void OverlayLayer::keepFocusInside(QWidget* now)
{
    // Leaves alone a focus that is already inside this overlay, one in another top-level window
    // such as a pop-up menu, and any focus while a layer above this one is on top.
    if (closing() || !now || now == this || isAncestorOf(now) || now->window() != window() || !isTopLayer())
        return;
    focusContent();
}

bool OverlayLayer::eventFilter(QObject* watched, QEvent* event)
{
    // Returning false lets the window and the panel handle these events as usual.
    if (watched == m_window && event->type() == QEvent::Resize) {
        setGeometry(m_window->rect());
        place();
    } else if (watched == m_panel && event->type() == QEvent::LayoutRequest) {
        place();
    }
    return false;
}

void OverlayLayer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor barrier = QColor::fromRgba(KitStyle::barrier);
    // The barrier's own alpha is scaled by m_appear, so it fades in together with the panel.
    barrier.setAlphaF(barrier.alphaF() * m_appear);
    painter.fillRect(rect(), barrier);
}

void OverlayLayer::mousePressEvent(QMouseEvent* event)
{
    // Clicks inside the panel that no child takes also end up here. Accepting them keeps them from
    // reaching the window.
    event->accept();
    const QPoint at = event->position().toPoint();
    const QRect panel = m_panel->geometry();
    if (!panel.contains(at)) {
        tryDismiss();
        return;
    }
    // Only a press on the sheet's handle strip starts a drag.
    if (m_kind == Kind::sheet && at.y() < panel.top() + KitStyle::sheetHandleArea)
        m_dragStartY = at.y();
}

void OverlayLayer::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (m_dragStartY < 0)
        return;
    // The drag only goes downward. Example: a start at 500 and a move to 560 give an offset of 60;
    // a move to 480 gives 0.
    m_dragOffset = qMax(0, int(event->position().y()) - m_dragStartY);
    place();
}

void OverlayLayer::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (m_dragStartY < 0)
        return;
    // The distance is read before the reset. The panel snaps back first, so a sheet that cannot be
    // dismissed simply returns to its place.
    const bool far = m_dragOffset > KitStyle::sheetDragDismissPx;
    m_dragStartY = -1;
    m_dragOffset = 0;
    place();
    if (far)
        tryDismiss();
}

void OverlayLayer::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    // Only the top layer responds to Escape, so one press closes one overlay.
    if (event->key() == Qt::Key_Escape && isTopLayer())
        tryDismiss();
}

void OverlayLayer::wheelEvent(QWheelEvent* event)
{
    // Accepted so that scrolling over the barrier does not scroll the page below.
    event->accept();
}
